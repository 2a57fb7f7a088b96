// The settings file as the POSIX layer writes it, where it goes beyond
// what both platforms share (tests/contract/settings_contract_test.cpp).
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "settings/settings.h"
#include "tests/contract/settings_expect.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

TEST(Settings, IniPathIsTheProgramDirectoryAndTheFileName) {
  EXPECT_EQ(MakeIniPath("/opt/velmora/"), "/opt/velmora/davezid.ini");
}

// The POSIX layer keeps the file's layout too: comments, blank lines and
// the place of every line (tests/contract/settings_contract_test.cpp
// checks the entries on both platforms).
TEST(Settings, TheLayoutOfTheRestOfTheFileIsKept) {
  ScratchDir dir;
  const std::string ini = dir.File("davezid.ini");
  WriteText(ini,
            "; written by hand\r\n"
            "[other]\r\n"
            "xpos=5\r\n"
            "\r\n"
            "[davezid]\r\n"
            "extra=keep me\r\n"
            "mac=-1\r\n"
            "[last]\r\n"
            "k=v\r\n");
  SaveSettings(Load(ini), ini);
  const std::string text = ReadText(ini);
  EXPECT_EQ(text.find("; written by hand\r\n[other]\r\nxpos=5\r\n\r\n[davezid]\r\nextra=keep me\r\nmac=-1\r\n"), 0u)
      << text;
  EXPECT_NE(text.find("\r\ncomp=1\r\n[last]\r\nk=v\r\n"), std::string::npos) << text;
}

TEST(Settings, ANewKeyIsAppendedAtTheEndOfItsSection) {
  ScratchDir dir;
  const std::string ini = dir.File("davezid.ini");
  WriteText(ini, "[davezid]\r\nxpos=5\r\n[other]\r\ny=2\r\n");
  ASSERT_TRUE(platform::WriteProfileString("davezid", "ypos", "7", ini));
  EXPECT_EQ(ReadText(ini), "[davezid]\r\nxpos=5\r\nypos=7\r\n[other]\r\ny=2\r\n");
  ASSERT_TRUE(platform::WriteProfileString("third", "z", "1", ini));
  EXPECT_EQ(ReadText(ini), "[davezid]\r\nxpos=5\r\nypos=7\r\n[other]\r\ny=2\r\n[third]\r\nz=1\r\n");
}

}  // namespace
}  // namespace velmora::test
