// The settings file through GetPrivateProfileStringW and the others, where
// Windows goes beyond what both platforms share
// (tests/contract/settings_contract_test.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include "settings/settings.h"
#include "tests/contract/settings_expect.h"
#include "tests/win32/win32_support.h"

namespace velmora::test {
namespace {

// A text beyond the 259-byte field comes back whole (it is refused where
// it is used, never cut to another path); the field holds characters, so a
// Japanese path of 259 of them is kept whole too (both platforms keep a
// text up to the field: tests/contract/).
TEST(Settings, ATextBeyondTheFieldComesBackWholeAndTheFieldHoldsCharacters) {
  ScratchDir dir;
  Settings s;
  s.smffile = "C:\\" + std::string(300, 's');
  SaveSettings(s, dir.File("davezid.ini"));
  EXPECT_EQ(Load(dir.File("davezid.ini")).smffile, s.smffile) << "a text beyond the field comes back whole";
  s.smffile = u8"C:\\" + [] {
    std::string name;
    for (int i = 0; i < 255; ++i) name += u8"曲";
    return name;
  }() + u8"表";
  SaveSettings(s, dir.File("davezid.ini"));
  EXPECT_EQ(Load(dir.File("davezid.ini")).smffile, s.smffile);
}

// On a Japanese system the file's bytes are what they have always been
// while code page 932 holds every text; elsewhere such a text makes the
// file Unicode, since the system would write it in its own code page.
TEST(Settings, TextsCodePage932HoldsStayCodePage932BytesOnAJapaneseSystem) {
  ScratchDir dir;
  const std::string ini = dir.File("davezid.ini");
  Settings s;
  s.smffile = u8"C:\\曲\\表.mid";
  SaveSettings(s, ini);
  const std::string text = ReadText(ini);
  if (GetACP() == 932) {
    EXPECT_NE(text.find("\r\nsmffile=C:\\\x8B\xC8\\\x95\x5C.mid\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(0, 10), "[davezid]\r");
  } else {
    EXPECT_EQ(text.substr(0, 2), "\xFF\xFE");
  }
  EXPECT_EQ(Load(ini).smffile, s.smffile);
}

}  // namespace
}  // namespace velmora::test
