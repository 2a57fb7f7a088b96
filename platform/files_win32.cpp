// Files, directories, lock files and the search on Windows, through the ANSI functions
// (code page 932 paths).
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <vector>

#include "platform/code_page.h"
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
    if (IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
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

long long DirectoryAge(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER then = {{data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime}};
  ULARGE_INTEGER current = {{now.dwLowDateTime, now.dwHighDateTime}};
  if (current.QuadPart < then.QuadPart) return 0;
  return static_cast<long long>((current.QuadPart - then.QuadPart) / 10000000);  // 100 ns units
}

namespace {
// No sharing at all: while the handle is open, no other process opens the file.
LockHandle OpenLock(const std::string& path, DWORD disposition) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? kNoLock : reinterpret_cast<LockHandle>(file);
}
}  // namespace

LockHandle CreateLockFile(const std::string& path) { return OpenLock(path, CREATE_NEW); }

LockHandle TakeLockFile(const std::string& path) { return OpenLock(path, OPEN_EXISTING); }

// A file held without sharing cannot be deleted, not even by its holder:
// the lock goes first.
void RemoveLockedTree(const std::string& path, LockHandle lock) {
  if (lock != kNoLock) CloseHandle(reinterpret_cast<HANDLE>(lock));
  RemoveTree(path);
}

bool MoveFile(const std::string& from, const std::string& to) {
  return MoveFileA(from.c_str(), to.c_str()) != 0;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  return CopyFileA(from.c_str(), to.c_str(), failIfExists) != 0;
}

bool MoveReplacing(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool CopyPermissions(const std::string& like, const std::string& to) {
  const DWORD attributes = GetFileAttributesA(like.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  // The access list as `like` has it; where the system keeps none (FAT),
  // `to` keeps its folder's.
  DWORD size = 0;
  GetFileSecurityA(like.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<char> security(size);
  if (size > 0 && GetFileSecurityA(like.c_str(), DACL_SECURITY_INFORMATION, security.data(), size, &size)) {
    SetFileSecurityA(to.c_str(), DACL_SECURITY_INFORMATION, security.data());
  }
  SetFileAttributesA(to.c_str(), (attributes & kSettable) ? (attributes & kSettable) : FILE_ATTRIBUTE_NORMAL);
  return true;
}

// A new file has them already: the folder's inherited access list.
bool UseDefaultPermissions(const std::string&) { return true; }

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

}  // namespace platform
}  // namespace velmora
