// The private-profile functions, and the settings record in its INI file,
// as both platform layers must give them: the native tests run these on the
// POSIX implementation, the Wine tests on GetPrivateProfileStringW and the
// others, under code page 932 and 1252.
#include <gtest/gtest.h>

#include <functional>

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
  EXPECT_EQ(s.destination, Destination::kInPlace);
  EXPECT_EQ(s.rules, RuleSet());
  EXPECT_TRUE(s.comp);
  EXPECT_FALSE(platform::FileExists(dir.File("davezid.ini"))) << "loading must not create the file";
}

TEST(Settings, ANewFileListsTheEighteenKeysInTheirOrder) {
  ScratchDir dir;
  Settings s;
  s.smffile = RootPath("music/a.mid");
  s.newmiddir = RootPath("music/out.mid");
  s.xpos = -4;
  s.ypos = 70000;
  s.rules.Set(Rule::kDelcp, true);
  s.comp = false;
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
  s.smffile = RootPath(u8"a b/曲/表*.mid");  // in code page 932, 表 ends in the byte 5C
  s.newmiddir = RootPath("x/y.mid");
  s.playerfile = RootPath("Program Files/player.exe");
  s.destination = Destination::kFixedFile;
  s.rules = RuleSet::All();
  s.rsflg = s.play = true;
  s.comp = false;
  s.xpos = 100, s.ypos = -20;
  SaveSettings(s, dir.File("davezid.ini"));
  ExpectSame(Load(dir.File("davezid.ini")), s);
}

// A text that code page 932 cannot hold makes the file UTF-16LE with a
// byte-order mark, and it stays so.
TEST(Settings, APathCodePage932CannotHoldSurvivesARestart) {
  for (const std::string name : {u8"Für Elise ♪.mid", u8"Piano \U0001F3B9.mid", u8"钢琴.mid"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    const std::string ini = dir.File("davezid.ini");
    Settings s;
    s.smffile = RootPath("music/" + name);
    s.playerfile = RootPath(u8"曲/player.exe");
    SaveSettings(s, ini);
    ExpectSame(Load(ini), s);
    EXPECT_EQ(ReadText(ini).substr(0, 2), "\xFF\xFE");
    s.smffile = RootPath("a.mid");
    SaveSettings(s, ini);
    ExpectSame(Load(ini), s);
    EXPECT_EQ(ReadText(ini).substr(0, 2), "\xFF\xFE");
  }
}

// As the program has always written it on a Japanese system.
TEST(Settings, AFileInCodePage932ReadsRight) {
  ScratchDir dir;
  const std::string ini = dir.File("davezid.ini");
  WriteText(ini, "[davezid]\r\nsmffile=C:\\\x8B\xC8\\\x95\x5C.mid\r\nplayerfile=\x83\x76\x83\x8C\x81\x5B\x83\x84.exe\r\n");
  EXPECT_EQ(Load(ini).smffile, u8"C:\\曲\\表.mid");
  EXPECT_EQ(Load(ini).playerfile, u8"プレーヤ.exe");
}

// Hand-edited values are read as numbers, cut to 16 bits (comp keeps 32),
// never clamped: a choice is on only at its own value. Text that is no
// number gives 0, while an empty value gives the default
// (GetPrivateProfileIntA treats it as a missing key). Saved again, each is
// written as read, cut as read.
TEST(Settings, HandEditedValuesReadAsTheProgramReadsThem) {
  auto rule = [](Rule r) { return [r](const Settings& s) { return s.rules[r]; }; };
  struct Case {
    const char* line;
    std::function<bool(const Settings&)> on;
    bool expected;
    const char* saved;
  } cases[] = {
      {"delcp=1", rule(Rule::kDelcp), false, "delcp=1"},
      {"delcp=65537", rule(Rule::kDelcp), false, "delcp=1"},
      {"delcp=65536", rule(Rule::kDelcp), true, "delcp=0"},
      {"delcp=0", rule(Rule::kDelcp), true, "delcp=0"},
      {"delcp=65535", rule(Rule::kDelcp), false, "delcp=-1"},
      {"n=abc", [](const Settings& s) { return s.destination == Destination::kFixedFile; }, true, "n=0"},
      {"mac=1", rule(Rule::kMac), false, "mac=1"},
      {"mac=65535", rule(Rule::kMac), true, "mac=-1"},
      {"play= -1", [](const Settings& s) { return s.play; }, false, "play=-1"},
      {"delkp=12abc", rule(Rule::kDelkp), false, "delkp=12"},
      {"useuex=", rule(Rule::kUseuex), false, "useuex=-1"},
      {"comp=2", [](const Settings& s) { return s.comp; }, false, "comp=2"},
      {"comp=65537", [](const Settings& s) { return s.comp; }, false, "comp=65537"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string ini = dir.File("davezid.ini");
    WriteText(ini, std::string("[davezid]\r\n") + c.line + "\r\n");
    Settings s = Load(ini);
    EXPECT_EQ(c.on(s), c.expected) << c.line;
    SaveSettings(s, ini);
    EXPECT_NE(ReadText(ini).find(std::string("\r\n") + c.saved + "\r\n"), std::string::npos) << c.line;
  }
}

TEST(Settings, PositionsKeepTheirWholeValue) {
  ScratchDir dir;
  WriteText(dir.File("davezid.ini"), "[davezid]\nxpos=-70000\nypos=abc\n");
  Settings s = Load(dir.File("davezid.ini"));
  EXPECT_EQ(s.xpos, -70000);
  EXPECT_EQ(s.ypos, 0);
}

TEST(Settings, SectionAndKeyAreFoundWithoutRegardToCase) {
  ScratchDir dir;
  const std::string ini = dir.File("davezid.ini");
  WriteText(ini, "[DaveZid]\r\nDELCP=0\r\nSmfFile=" + RootPath("Song.MID") + "\r\n");
  Settings s = Load(ini);
  EXPECT_TRUE(s.rules[Rule::kDelcp]);
  EXPECT_EQ(s.smffile, RootPath("Song.MID"));
  s.rules.Set(Rule::kDelcp, false);
  SaveSettings(s, ini);
  const std::string text = ReadText(ini);
  EXPECT_EQ(text.find("[davezid]"), std::string::npos) << "no second section: " << text;
  EXPECT_EQ(text.find("DELCP=0"), std::string::npos) << "the key was not replaced: " << text;
  EXPECT_FALSE(Load(ini).rules[Rule::kDelcp]);
}

// Texts come back whole, beyond the 259 bytes of the Windows program's field too
// (it cut them to 239 at the next start; a stored path must survive a
// restart unchanged).
TEST(Settings, ALongTextSurvivesARestart) {
  ScratchDir dir;
  const std::size_t root = std::string(kRoot).size();
  Settings s;
  s.playerfile = RootPath(std::string(250 - root, 'p'));
  s.newmiddir = RootPath(std::string(259 - root, 'n'));
  SaveSettings(s, dir.File("davezid.ini"));
  Settings back = Load(dir.File("davezid.ini"));
  EXPECT_EQ(back.playerfile, s.playerfile);
  EXPECT_EQ(back.newmiddir, s.newmiddir);
}

// Saving writes the program's keys and leaves every other entry of the file
// alone. Only the entries are compared, not the layout: Wine rewrites the
// whole file on each write and drops blank lines.
TEST(Settings, OtherSectionsAndKeysOfTheFileAreKept) {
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

TEST(Settings, AFileThatCannotBeWrittenIsNoError) {
  ScratchDir dir;
  SaveSettings(Settings{}, FileIn(dir, "missing-folder", "davezid.ini"));
  EXPECT_FALSE(platform::FileExists(FileIn(dir, "missing-folder", "davezid.ini")));
}

}  // namespace
}  // namespace velmora::test
