// The private-profile functions, and the settings record in its INI file,
// as both platform layers must give them: the native tests run these on the
// POSIX implementation, the Wine tests on GetPrivateProfileStringA and the
// others.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "settings/settings.h"
#include "tests/contract/contract_support.h"
#include "tests/contract/settings_expect.h"

namespace velmora::test {
namespace {

TEST(PlatformProfile, ReadsWhatItWroteAndCreatesWhatIsMissing) {
  ScratchDir dir;
  const std::string ini = dir.File("p.ini");
  EXPECT_EQ(platform::GetProfileString("s", "k", "fallback", ini), "fallback") << "no file";
  EXPECT_EQ(platform::GetProfileInt("s", "k", -7, ini), -7);
  EXPECT_FALSE(platform::FileExists(ini)) << "reading must not create the file";
  ASSERT_TRUE(platform::WriteProfileString("s", "k", "value one", ini));
  EXPECT_EQ(platform::GetProfileString("s", "k", "", ini), "value one");
  EXPECT_EQ(platform::GetProfileString("S", "K", "", ini), "value one") << "case of section and key";
  EXPECT_EQ(platform::GetProfileString("s", "other", "fb", ini), "fb") << "missing key";
  EXPECT_EQ(platform::GetProfileString("t", "k", "fb", ini), "fb") << "missing section";
  ASSERT_TRUE(platform::WriteProfileString("s", "k", "", ini));
  EXPECT_EQ(platform::GetProfileString("s", "k", "fb", ini), "") << "an empty value is a value";
  EXPECT_FALSE(platform::WriteProfileString("s", "k", "v", FileIn(dir, "missing", "p.ini")));
}

TEST(PlatformProfile, IntegersAreReadAsSignedDecimalNumbers) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {{"0", 0},
               {"-1", -1},
               {"65535", 65535},
               {"-70000", -70000},
               {"abc", 0},
               {"12abc", 12},
               {" -1", -1},
               {"+5", 5},
               // An empty value counts as a missing key: the fallback.
               {"", 99}};
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("p.ini"), std::string("[s]\r\nk=") + c.text + "\r\n");
    EXPECT_EQ(platform::GetProfileInt("s", "k", 99, dir.File("p.ini")), c.expected) << c.text;
  }
}

TEST(PlatformProfile, AWholeLongValueComesBack) {
  ScratchDir dir;
  const std::string ini = dir.File("p.ini");
  for (std::size_t length : {239u, 240u, 259u, 600u, 2000u}) {
    const std::string value(length, 'v');
    ASSERT_TRUE(platform::WriteProfileString("s", "k", value, ini));
    EXPECT_EQ(platform::GetProfileString("s", "k", "", ini), value) << length;
  }
}

TEST(Settings, WithoutAFileEveryFieldHasItsDefault) {
  ScratchDir dir;
  Settings s = Load(dir.File("davezid.ini"));
  ExpectSame(s, Settings{});
  EXPECT_EQ(s.xpos, 32);
  EXPECT_EQ(s.smffile, "\\");
  EXPECT_EQ(s.n, -1);
  EXPECT_EQ(s.mac, 0);
  EXPECT_EQ(s.comp, 1);
  EXPECT_FALSE(platform::FileExists(dir.File("davezid.ini"))) << "loading must not create the file";
}

TEST(Settings, ANewFileListsTheEighteenKeysInTheirOrder) {
  ScratchDir dir;
  Settings s;
  s.smffile = RootPath("music/a.mid");
  s.newmiddir = RootPath("music/out.mid");
  s.xpos = -4;
  s.ypos = 70000;
  s.delcp = 0;
  s.comp = 0;
  SaveSettings(s, dir.File("davezid.ini"));
  EXPECT_EQ(ReadText(dir.File("davezid.ini")),
            "[davezid]\r\n"
            "smffile=" + RootPath("music/a.mid") + "\r\n"
            "mac=0\r\n"
            "n=-1\r\n"
            "rsflg=-1\r\n"
            "delcp=0\r\n"
            "delkp=-1\r\n"
            "innoteoff=-1\r\n"
            "p=-1\r\n"
            "play=-1\r\n"
            "delmulti=-1\r\n"
            "deltext=-1\r\n"
            "useuex=-1\r\n"
            "delnoteoff=-1\r\n"
            "newmiddir=" + RootPath("music/out.mid") + "\r\n"
            "playerfile=\r\n"
            "xpos=-4\r\n"
            "ypos=70000\r\n"
            "comp=0\r\n");
}

TEST(Settings, SavedFieldsLoadBackUnchanged) {
  ScratchDir dir;
  Settings s;
  s.smffile = RootPath("a b/曲/表*.mid");  // in code page 932, 表 ends in the byte 5C
  s.newmiddir = RootPath("x/y.mid");
  s.playerfile = RootPath("Program Files/player.exe");
  s.n = 0, s.mac = -1, s.rsflg = 0, s.delcp = 0, s.delkp = 0, s.innoteoff = 0, s.delmulti = 0;
  s.deltext = 0, s.useuex = 0, s.delnoteoff = 0, s.p = 0, s.play = 0, s.comp = 7;
  s.xpos = 100, s.ypos = -20;
  SaveSettings(s, dir.File("davezid.ini"));
  ExpectSame(Load(dir.File("davezid.ini")), s);
}

// Hand-edited values are read as numbers, cut to 16 bits, never clamped;
// text that is no number gives 0, while an empty value gives the default
// (GetPrivateProfileIntA treats it as a missing key).
TEST(Settings, HandEditedValuesReadAsTheProgramReadsThem) {
  struct Case {
    const char* line;
    int16_t Settings::*field;
    int expected;
  } cases[] = {
      {"delcp=1", &Settings::delcp, 1},          {"delcp=65535", &Settings::delcp, -1},
      {"delcp=-1", &Settings::delcp, -1},        {"delcp=0", &Settings::delcp, 0},
      {"n=abc", &Settings::n, 0},                {"mac=1", &Settings::mac, 1},
      {"p=65536", &Settings::p, 0},              {"play= -1", &Settings::play, -1},
      {"delkp=12abc", &Settings::delkp, 12},     {"useuex=", &Settings::useuex, -1},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("davezid.ini"), std::string("[davezid]\r\n") + c.line + "\r\n");
    Settings s = Load(dir.File("davezid.ini"));
    EXPECT_EQ(s.*c.field, c.expected) << c.line;
  }
}

TEST(Settings, CompAndPositionsKeepTheirWholeValue) {
  ScratchDir dir;
  WriteText(dir.File("davezid.ini"), "[davezid]\nxpos=-70000\nypos=abc\ncomp=2\n");
  Settings s = Load(dir.File("davezid.ini"));
  EXPECT_EQ(s.xpos, -70000);
  EXPECT_EQ(s.ypos, 0);
  EXPECT_EQ(s.comp, 2);
}

TEST(Settings, SectionAndKeyAreFoundWithoutRegardToCase) {
  ScratchDir dir;
  const std::string ini = dir.File("davezid.ini");
  WriteText(ini, "[DaveZid]\r\nDELCP=0\r\nSmfFile=" + RootPath("Song.MID") + "\r\n");
  Settings s = Load(ini);
  EXPECT_EQ(s.delcp, 0);
  EXPECT_EQ(s.smffile, RootPath("Song.MID"));
  s.delcp = -1;
  SaveSettings(s, ini);
  const std::string text = ReadText(ini);
  EXPECT_EQ(text.find("[davezid]"), std::string::npos) << "no second section: " << text;
  EXPECT_EQ(text.find("DELCP=0"), std::string::npos) << "the key was not replaced: " << text;
  EXPECT_EQ(Load(ini).delcp, -1);
}

TEST(Settings, AFileThatCannotBeWrittenIsNoError) {
  ScratchDir dir;
  SaveSettings(Settings{}, FileIn(dir, "missing-folder", "davezid.ini"));
  EXPECT_FALSE(platform::FileExists(FileIn(dir, "missing-folder", "davezid.ini")));
}

}  // namespace
}  // namespace velmora::test
