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

// Texts come back whole (the Windows program cut them to 239 bytes at the
// next start; a stored path must survive a restart unchanged).
TEST(Settings, ALongTextSurvivesARestart) {
  ScratchDir dir;
  Settings s;
  s.playerfile = "/" + std::string(249, 'p');
  s.newmiddir = "/" + std::string(258, 'n');
  SaveSettings(s, dir.File("davezid.ini"));
  Settings back = Load(dir.File("davezid.ini"));
  EXPECT_EQ(back.playerfile, s.playerfile);
  EXPECT_EQ(back.newmiddir, s.newmiddir);
}

TEST(Settings, OtherLinesAndSectionsOfTheFileAreKept) {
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
  Settings s = Load(ini);
  EXPECT_EQ(s.xpos, 32) << "a key of another section must not be read";
  EXPECT_TRUE(s.rules[Rule::kMac]);
  SaveSettings(s, ini);
  const std::string text = ReadText(ini);
  EXPECT_EQ(text.find("; written by hand\r\n[other]\r\nxpos=5\r\n\r\n[davezid]\r\nextra=keep me\r\nmac=-1\r\n"), 0u)
      << text;
  EXPECT_NE(text.find("\r\ncomp=1\r\n[last]\r\nk=v\r\n"), std::string::npos) << text;
  EXPECT_EQ(Load(ini).xpos, 32);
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
