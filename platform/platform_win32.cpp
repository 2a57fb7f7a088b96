// The platform contract on Windows, through the ANSI functions (code page
// 932 paths and texts).
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <vector>

#include "platform/platform.h"

namespace velmora {
namespace platform {

const char kSeparator = '\\';

std::vector<std::string> FindFiles(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(data.cFileName);
  } while (FindNextFileA(search, &data));
  FindClose(search);
  return names;
}

// As _splitpath and _makepath join them: the drive and everything up to the
// last backslash or slash. A 5C byte that trails a lead byte is part of a
// double-byte character, not a separator.
std::string DirectoryOf(const std::string& path) {
  std::size_t end = path.size() > 1 && path[1] == ':' ? 2 : 0;
  for (std::size_t i = end; i < path.size(); ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size()) {
      ++i;
    } else if (path[i] == '\\' || path[i] == '/') {
      end = i + 1;
    }
  }
  return path.substr(0, end);
}

std::string GetCurrentDir() {
  DWORD size = GetCurrentDirectoryA(0, nullptr);
  if (size == 0) return std::string();
  std::vector<char> buffer(size);
  DWORD length = GetCurrentDirectoryA(size, buffer.data());
  if (length == 0 || length >= size) return std::string();
  return std::string(buffer.data(), length);
}

bool SetCurrentDir(const std::string& path) {
  return !path.empty() && SetCurrentDirectoryA(path.c_str());
}

bool GetTempDir(std::string* path) {
  char buffer[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return false;
  path->assign(buffer, length);
  return true;
}

// GetTempFileNameA takes the first three bytes of the prefix: "vel" + hex + ".tmp".
std::string MakeTempFile(const std::string& dir, const std::string& prefix) {
  char buffer[MAX_PATH];
  if (GetTempFileNameA(dir.c_str(), prefix.c_str(), 0, buffer) == 0) return std::string();
  return buffer;
}

bool CreateDir(const std::string& path) {
  return CreateDirectoryA(path.c_str(), nullptr) != 0;
}

void RemoveTree(const std::string& path) {
  std::string from = path;
  from.append(2, '\0');  // the operation takes a list ended by an empty name
  SHFILEOPSTRUCTA operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationA(&operation);
}

bool MoveFile(const std::string& from, const std::string& to) {
  return MoveFileA(from.c_str(), to.c_str()) != 0;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  return CopyFileA(from.c_str(), to.c_str(), failIfExists) != 0;
}

bool DeleteFile(const std::string& path) {
  return DeleteFileA(path.c_str()) != 0;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {
std::string FullPath(const std::string& path) {
  DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::vector<char> buffer(size);
  DWORD length = GetFullPathNameA(path.c_str(), size, buffer.data(), nullptr);
  if (length == 0 || length >= size) return path;
  return std::string(buffer.data(), length);
}
}  // namespace

bool SamePath(const std::string& a, const std::string& b) {
  return lstrcmpiA(FullPath(a).c_str(), FullPath(b).c_str()) == 0;
}

long long FileSize(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size;
  long long result = GetFileSizeEx(file, &size) ? size.QuadPart : -1;
  CloseHandle(file);
  return result;
}

bool FindExecutable(const std::string& file, std::string* program) {
  char buffer[MAX_PATH] = "";
  HINSTANCE found = FindExecutableA(file.c_str(), nullptr, buffer);
  if (reinterpret_cast<INT_PTR>(found) <= 32 || buffer[0] == '\0') return false;
  *program = buffer;
  return true;
}

// CreateProcessA rather than WinExec: the same quoted command line, but a
// plain success or failure instead of a code compared with 31, and the
// process and thread handles are closed again at once.
bool StartProgram(const std::string& program, const std::string& file) {
  std::string line = "\"" + program + "\" \"" + file + "\"";
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// The buffer grows until the whole value fits (GetPrivateProfileStringA
// returns size - 1 when it had to cut the text).
std::string GetProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                             const std::string& iniPath) {
  std::vector<char> buffer(512);
  for (;;) {
    DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(), buffer.data(),
                                            static_cast<DWORD>(buffer.size()), iniPath.c_str());
    if (length + 1 < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

int GetProfileInt(const std::string& section, const std::string& key, int fallback,
                  const std::string& iniPath) {
  return static_cast<int>(GetPrivateProfileIntA(section.c_str(), key.c_str(), fallback, iniPath.c_str()));
}

bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& iniPath) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), iniPath.c_str()) != 0;
}

}  // namespace platform
}  // namespace velmora
