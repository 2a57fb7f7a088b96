// What the tests that both platform layers must pass need of the platform
// they run on: scratch folders and files, the current directory, and how a
// path is written there.
#ifndef VELMORA_TESTS_CONTRACT_CONTRACT_SUPPORT_H
#define VELMORA_TESTS_CONTRACT_CONTRACT_SUPPORT_H

#include <string>

#include "platform/platform.h"
#ifdef _WIN32
#include "tests/win32/win32_support.h"
#else
#include "tests/job_support.h"
#include "tests/test_support.h"
#endif

namespace velmora::test {

#ifdef _WIN32
constexpr const char* kRoot = "C:\\";
#else
constexpr const char* kRoot = "/";
#endif

// A path written with '/' as the platform writes it: "music/a.mid" is
// "/music/a.mid" on POSIX and "C:\music\a.mid" on Windows.
inline std::string RootPath(std::string rest) {
  for (char& c : rest)
    if (c == '/') c = platform::kSeparator;
  return kRoot + rest;
}

// `name` in the folder `folder` of `dir`.
inline std::string FileIn(const ScratchDir& dir, const std::string& folder, const std::string& name) {
  return dir.File(folder + platform::kSeparator + name);
}

}  // namespace velmora::test

#endif
