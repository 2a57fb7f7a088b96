// The player's command line: whatever the names hold, the player gets the
// converted file as its one argument.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "platform/code_page.h"
#include "platform/platform.h"
#include "tests/win32/win32_support.h"

namespace velmora::test {
namespace {

// Waits for the player to write its log (the player is a separate
// process), takes it away for the next start and returns it; "" when it
// never comes. The log can be seen a moment before it can be opened or
// deleted: under Wine the player's rename still holds the file open.
std::string TakeLog(const std::string& log) {
  std::string text;
  for (int i = 0; i < 600; ++i) {
    if (text.empty() && platform::FileExists(log)) {
      std::string read = ReadText(log);
      if (read != "<missing>") text = read;
    }
    if (!text.empty() && platform::DeleteFile(log)) return text;
    Sleep(50);
  }
  return text;
}

class StartProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::CreateDir(dir_.File("player dir")));
    log_ = dir_.File("player.log");
    SetEnvironmentVariableA("VELMORA_PLAYER_LOG", log_.c_str());
  }
  void TearDown() override { SetEnvironmentVariableA("VELMORA_PLAYER_LOG", nullptr); }

  ScratchDir dir_;
  std::string log_;
};

const char* const kNames[] = {"plain.mid",      "with blank.mid", "a&b.mid",     "a & b.mid",
                              "semi;colon.mid", "caret^x.mid",    "(paren).mid", "-dash.mid",
                              "曲 名.mid",      "表.mid",         "a,b=c.mid",   "100%.mid",
                              "Für Elise ♪.mid", "Piano \U0001F3B9.mid"};

TEST_F(StartProgramTest, AProgramGetsTheFileAsItsOneArgument) {
  // This test program, copied to a path with a blank, is the player.
  const std::string player = dir_.File("player dir\\play er.exe");
  ASSERT_TRUE(platform::CopyFile(OwnPath(), player, true));
  for (const char* name : kNames) {
    const std::string file = dir_.File(name);
    WriteText(file, "MThd");
    ASSERT_TRUE(platform::StartProgram(player, file)) << name;
    EXPECT_EQ(TakeLog(log_), "1\n" + file + "\n") << name;
  }
}

// A batch file runs through cmd, which sees the whole command line: the
// quotes keep "&" and blanks inside the one argument.
TEST_F(StartProgramTest, ABatchFileGetsTheFileAsItsOneArgument) {
  const std::string player = dir_.File("player dir\\play er.bat");
  WriteText(player,
            "@echo off\r\n"
            "if not \"%~2\"==\"\" (echo more than one>\"%VELMORA_PLAYER_LOG%.part\") "
            "else (echo %1>\"%VELMORA_PLAYER_LOG%.part\")\r\n"
            "move /y \"%VELMORA_PLAYER_LOG%.part\" \"%VELMORA_PLAYER_LOG%\" >nul\r\n");
  // cmd writes its echo in the system code page: the Japanese name only
  // where that is code page 932.
  std::vector<std::string> names = {"plain.mid", "with blank.mid", "a&b.mid", "a & b.mid", "semi;colon.mid"};
  if (GetACP() == 932) names.push_back(u8"曲 名.mid");
  for (const std::string& name : names) {
    const std::string file = dir_.File(name);
    ASSERT_TRUE(platform::StartProgram(player, file)) << name;
    EXPECT_EQ(MidiTextToUtf8(TakeLog(log_)), "\"" + file + "\"\r\n") << name;
  }
}

TEST_F(StartProgramTest, AMissingProgramDoesNotStart) {
  EXPECT_FALSE(platform::StartProgram(dir_.File("no-such-player.exe"), dir_.File("a.mid")));
  EXPECT_FALSE(platform::StartProgram(dir_.File("player dir"), dir_.File("a.mid"))) << "a folder";
  EXPECT_FALSE(platform::StartProgram("", dir_.File("a.mid")));
}

// With no player set, the job starts the program the shell associates with
// the file: registered here for a type of the test's own (in HKCR itself:
// Wine's FindExecutableA does not see HKCU\Software\Classes).
TEST_F(StartProgramTest, TheAssociatedProgramIsFoundAndGetsTheFile) {
  const std::string player = dir_.File("player dir\\play er.exe");
  ASSERT_TRUE(platform::CopyFile(OwnPath(), player, true));
  const std::string command = "\"" + player + "\" \"%1\"";
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".velmtest", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("velmtestfile"), 13);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "velmtestfile\\shell\\open\\command", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 static_cast<DWORD>(command.size() + 1));
  RegCloseKey(key);

  const std::string file = dir_.File("a & b.velmtest");
  WriteText(file, "MThd");
  std::string program;
  EXPECT_TRUE(platform::FindExecutable(file, &program));
  EXPECT_TRUE(platform::SamePath(program, player)) << program;
  if (!program.empty()) {
    ASSERT_TRUE(platform::StartProgram(program, file));
    EXPECT_EQ(TakeLog(log_), "1\n" + file + "\n");
  }
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "velmtestfile");
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".velmtest");
}

}  // namespace
}  // namespace velmora::test
