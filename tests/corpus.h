// The shared test corpus (../shared/corpus beside the repository, never
// copied into it) for the GoogleTest cases that read it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace velmora::test {

// True under CI=true, where a missing corpus is a failure.
inline bool CorpusRequired() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace velmora::test

// Ends the test when `folder` (a std::filesystem::path) is missing: skipped
// with the reason, or failed under CI=true.
#define VELMORA_NEED_CORPUS(folder)                                                               \
  do {                                                                                            \
    if (!std::filesystem::exists(folder)) {                                                       \
      const std::string velmora_missing = "no corpus at " + (folder).lexically_normal().string(); \
      if (::velmora::test::CorpusRequired())                                                      \
        FAIL() << velmora_missing << " (CI is true, so this is not skipped)";                     \
      GTEST_SKIP() << velmora_missing;                                                            \
    }                                                                                             \
  } while (0)
