// The tests that run under Wine. Started with VELMORA_PLAYER_LOG set, the
// program is the player of the StartProgram tests instead: it writes the
// number of its arguments and each argument, one a line, into that file,
// in UTF-8 from the wide command line.
#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/utf16_win32.h"

namespace {

int RunAsPlayer(const char* log) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 1;
  std::string text = std::to_string(argc - 1) + "\n";
  for (int i = 1; i < argc; ++i) text += velmora::platform::Utf8(argv[i]) + "\n";
  LocalFree(argv);
  // Written aside and renamed, so that the test never reads half a log.
  std::string partial = std::string(log) + ".part";
  std::FILE* f = std::fopen(partial.c_str(), "wb");
  if (!f) return 1;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return MoveFileA(partial.c_str(), log) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* log = std::getenv("VELMORA_PLAYER_LOG")) return RunAsPlayer(log);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
