/*
 * Scratch folders and plain file access for the Windows tests. Paths are UTF-8 on the outside and
 * turned into UTF-16 for each system call, so names outside the system code page work too.
 * ScratchDir makes its folder on construction and removes it with all its content at the end, so
 * files must be closed by then.
 */
#include "tests/win32/win32_support.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "platform/platform.h"
#include "platform/utf16_win32.h"

namespace velmora::test {

ScratchDir::ScratchDir() {
  std::string temp;
  platform::GetTempDir(&temp);
  // CreateDirectoryW fails on a name that exists, so creating the folder is also the test for a
  // free name. The process id keeps test programs that run side by side apart.
  for (int n = 0;; ++n) {
    path_ = temp + "velmora-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n);
    if (CreateDirectoryW(platform::Utf16(path_).c_str(), nullptr)) break;
  }
}

ScratchDir::~ScratchDir() {
  platform::RemoveTree(path_);
}

void WriteText(const std::string& path, const std::string& text) {
  // Binary mode keeps line ends as the caller wrote them.
  std::FILE* f = _wfopen(platform::Utf16(path).c_str(), L"wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

std::string ReadText(const std::string& path) {
  std::FILE* f = _wfopen(platform::Utf16(path).c_str(), L"rb");
  if (!f) return "<missing>";
  std::string text;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, got);
  std::fclose(f);
  return text;
}

bool IsDir(const std::string& path) {
  DWORD attributes = GetFileAttributesW(platform::Utf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(platform::Utf16(dir + "\\*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = platform::Utf8(data.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  // The system's order depends on the file system; sorting makes lists comparable.
  return Sorted(names);
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::string OwnPath() {
  wchar_t buffer[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return platform::Utf8(buffer, length);
}

}  // namespace velmora::test
