// The tests that run under Wine. Started with VELMORA_PLAYER_LOG set, the
// program is the player of the StartProgram tests instead: it writes the
// number of its arguments and each argument, one a line, into that file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int RunAsPlayer(const char* log, int argc, char** argv) {
  std::string text = std::to_string(argc - 1) + "\n";
  for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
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
  if (const char* log = std::getenv("VELMORA_PLAYER_LOG")) return RunAsPlayer(log, argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
