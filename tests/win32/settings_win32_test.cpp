// The settings file through GetPrivateProfileStringW and the others, where
// Windows goes beyond what both platforms share
// (tests/contract/settings_contract_test.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/platform.h"
#include "settings/settings.h"
#include "tests/contract/settings_expect.h"
#include "tests/win32/win32_support.h"

namespace velmora::test {
namespace {

// The texts are read whole: one beyond its field is refused where it is
// used, never cut to another path.
TEST(Settings, ALongTextSurvivesARestart) {
  ScratchDir dir;
  Settings s;
  s.playerfile = "C:\\" + std::string(247, 'p');
  s.newmiddir = "C:\\" + std::string(256, 'n');
  s.smffile = "C:\\" + std::string(300, 's');
  SaveSettings(s, dir.File("davezid.ini"));
  Settings back = Load(dir.File("davezid.ini"));
  EXPECT_EQ(back.playerfile, s.playerfile);
  EXPECT_EQ(back.newmiddir, s.newmiddir);
  EXPECT_EQ(back.smffile, s.smffile) << "a text beyond the field comes back whole";
  // The field holds characters: a Japanese path of 259 of them is kept whole.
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

TEST(Settings, OtherSectionsAndKeysOfTheFileAreKept) {
  // Wine rewrites the whole file on each write and drops blank lines, so
  // only the entries are compared, not the layout.
  ScratchDir dir;
  const std::string ini = dir.File("davezid.ini");
  WriteText(ini,
            "[other]\r\n"
            "xpos=5\r\n"
            "\r\n"
            "[davezid]\r\n"
            "extra=keep me\r\n"
            "mac=-1\r\n"
            "[last]\r\n"
            "k=v\r\n");
  Settings s = Load(ini);
  EXPECT_EQ(s.xpos, 32) << "a key of another section must not be read";
  EXPECT_TRUE(s.rules[Rule::kMac]);
  SaveSettings(s, ini);
  EXPECT_EQ(platform::GetProfileString("other", "xpos", "", ini), "5");
  EXPECT_EQ(platform::GetProfileString("davezid", "extra", "", ini), "keep me");
  EXPECT_EQ(platform::GetProfileString("last", "k", "", ini), "v");
  const std::string text = ReadText(ini);
  EXPECT_LT(text.find("extra=keep me\r\nmac=-1\r\n"), text.find("comp=1\r\n")) << text;
  EXPECT_LT(text.find("comp=1\r\n"), text.find("[last]")) << "new keys end their own section: " << text;
  EXPECT_EQ(Load(ini).xpos, 32);
}

}  // namespace
}  // namespace velmora::test
