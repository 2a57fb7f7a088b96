// The settings record and its INI file.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "settings/settings.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

Settings Load(const std::string& iniPath) {
  Settings s;
  s.xpos = s.ypos = 999;  // so that a field the loads forget shows
  LoadWindowSettings(s, iniPath);
  LoadRemainingSettings(s, iniPath);
  return s;
}

void ExpectSame(const Settings& a, const Settings& b) {
  EXPECT_EQ(a.xpos, b.xpos);
  EXPECT_EQ(a.ypos, b.ypos);
  EXPECT_EQ(a.smffile, b.smffile);
  EXPECT_EQ(a.newmiddir, b.newmiddir);
  EXPECT_EQ(a.playerfile, b.playerfile);
  EXPECT_EQ(a.n, b.n);
  EXPECT_EQ(a.mac, b.mac);
  EXPECT_EQ(a.rsflg, b.rsflg);
  EXPECT_EQ(a.delcp, b.delcp);
  EXPECT_EQ(a.delkp, b.delkp);
  EXPECT_EQ(a.innoteoff, b.innoteoff);
  EXPECT_EQ(a.delmulti, b.delmulti);
  EXPECT_EQ(a.deltext, b.deltext);
  EXPECT_EQ(a.useuex, b.useuex);
  EXPECT_EQ(a.delnoteoff, b.delnoteoff);
  EXPECT_EQ(a.p, b.p);
  EXPECT_EQ(a.play, b.play);
  EXPECT_EQ(a.comp, b.comp);
}

TEST(Settings, IniPathIsTheProgramDirectoryAndTheFileName) {
  EXPECT_EQ(MakeIniPath("/opt/velmora/"), "/opt/velmora/davezid.ini");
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
  s.smffile = "/music/a.mid";
  s.newmiddir = "/music/out.mid";
  s.xpos = -4;
  s.ypos = 70000;
  s.delcp = 0;
  s.comp = 0;
  SaveSettings(s, dir.File("davezid.ini"));
  EXPECT_EQ(ReadText(dir.File("davezid.ini")),
            "[davezid]\r\n"
            "smffile=/music/a.mid\r\n"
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
            "newmiddir=/music/out.mid\r\n"
            "playerfile=\r\n"
            "xpos=-4\r\n"
            "ypos=70000\r\n"
            "comp=0\r\n");
}

TEST(Settings, SavedFieldsLoadBackUnchanged) {
  ScratchDir dir;
  Settings s;
  s.smffile = "/a b/*.mid";
  s.newmiddir = "/x/y.mid";
  s.playerfile = "/usr/bin/player";
  s.n = 0, s.mac = -1, s.rsflg = 0, s.delcp = 0, s.delkp = 0, s.innoteoff = 0, s.delmulti = 0;
  s.deltext = 0, s.useuex = 0, s.delnoteoff = 0, s.p = 0, s.play = 0, s.comp = 7;
  s.xpos = 100, s.ypos = -20;
  SaveSettings(s, dir.File("davezid.ini"));
  ExpectSame(Load(dir.File("davezid.ini")), s);
}

// Hand-edited values are read as numbers, cut to 16 bits, never clamped.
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
  EXPECT_EQ(s.mac, -1);
  SaveSettings(s, ini);
  const std::string text = ReadText(ini);
  EXPECT_EQ(text.find("; written by hand\r\n[other]\r\nxpos=5\r\n\r\n[davezid]\r\nextra=keep me\r\nmac=-1\r\n"), 0u)
      << text;
  EXPECT_NE(text.find("\r\ncomp=1\r\n[last]\r\nk=v\r\n"), std::string::npos) << text;
  EXPECT_EQ(Load(ini).xpos, 32);
}

TEST(Settings, SectionAndKeyAreFoundWithoutRegardToCase) {
  ScratchDir dir;
  const std::string ini = dir.File("davezid.ini");
  WriteText(ini, "[DaveZid]\r\nDELCP=0\r\nSmfFile=/Song.MID\r\n");
  Settings s = Load(ini);
  EXPECT_EQ(s.delcp, 0);
  EXPECT_EQ(s.smffile, "/Song.MID");
  s.delcp = -1;
  SaveSettings(s, ini);
  const std::string text = ReadText(ini);
  EXPECT_EQ(text.find("[davezid]"), std::string::npos) << "no second section: " << text;
  EXPECT_EQ(text.find("DELCP=0"), std::string::npos) << "the key was not replaced: " << text;
  EXPECT_EQ(Load(ini).delcp, -1);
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

TEST(Settings, AFileThatCannotBeWrittenIsNoError) {
  ScratchDir dir;
  Settings s;
  SaveSettings(s, dir.File("missing-folder/davezid.ini"));
  EXPECT_FALSE(platform::FileExists(dir.File("missing-folder/davezid.ini")));
}

}  // namespace
}  // namespace velmora::test
