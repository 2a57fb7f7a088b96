// Files, directories, lock files and the search on Windows, through the
// wide functions: paths are UTF-8 here and UTF-16 for the system, so any
// name the file system takes works on any code page.
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "platform/utf16_win32.h"

namespace velmora {
namespace platform {

const char kSeparator = '\\';

std::vector<std::string> FindFiles(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(Utf16(pattern).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(Utf8(data.cFileName));
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return names;
}

// As _splitpath and _makepath join them: the drive and everything up to the
// last backslash or slash. In UTF-8 a 5C byte is always a backslash.
std::string DirectoryOf(const std::string& path) {
  std::size_t end = path.size() > 1 && path[1] == ':' ? 2 : 0;
  std::size_t last = path.find_last_of("\\/");
  if (last != std::string::npos && last >= end) end = last + 1;
  return path.substr(0, end);
}

std::string GetCurrentDir() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::string();
  std::vector<wchar_t> buffer(size);
  DWORD length = GetCurrentDirectoryW(size, buffer.data());
  if (length == 0 || length >= size) return std::string();
  return Utf8(buffer.data(), length);
}

bool SetCurrentDir(const std::string& path) {
  return !path.empty() && SetCurrentDirectoryW(Utf16(path).c_str());
}

bool GetTempDir(std::string* path) {
  wchar_t buffer[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return false;
  *path = Utf8(buffer, length);
  return true;
}

// GetTempFileNameW takes the first three characters of the prefix: "vel" + hex + ".tmp".
std::string MakeTempFile(const std::string& dir, const std::string& prefix) {
  wchar_t buffer[MAX_PATH];
  if (GetTempFileNameW(Utf16(dir).c_str(), Utf16(prefix).c_str(), 0, buffer) == 0) return std::string();
  return Utf8(buffer);
}

bool CreateDir(const std::string& path) {
  return CreateDirectoryW(Utf16(path).c_str(), nullptr) != 0;
}

void RemoveTree(const std::string& path) {
  std::wstring from = Utf16(path);
  from.append(2, L'\0');  // the operation takes a list ended by an empty name
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationW(&operation);
}

bool RemoveEmptyDir(const std::string& path) { return RemoveDirectoryW(Utf16(path).c_str()) != 0; }

long long DirectoryAge(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Utf16(path).c_str(), GetFileExInfoStandard, &data) ||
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
  HANDLE file = CreateFileW(Utf16(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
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
  return MoveFileW(Utf16(from).c_str(), Utf16(to).c_str()) != 0;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  return CopyFileW(Utf16(from).c_str(), Utf16(to).c_str(), failIfExists) != 0;
}

bool MakeBackup(const std::string& path, const std::string& backup) {
  const std::wstring pathW = Utf16(path);
  const std::wstring backupW = Utf16(backup);
  if (CreateHardLinkW(backupW.c_str(), pathW.c_str(), nullptr)) return true;
  return GetLastError() != ERROR_ALREADY_EXISTS && CopyFileW(pathW.c_str(), backupW.c_str(), TRUE);
}

namespace {

// Copies the file `from` into the open file `out`; false on an error.
bool CopyInto(const std::string& from, HANDLE out) {
  HANDLE in = CreateFileW(Utf16(from).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) ok = false;
    if (!ok || got == 0) break;
    DWORD put = 0;
    if (!WriteFile(out, buffer.data(), got, &put, nullptr) || put != got) ok = false;
    if (!ok) break;
  }
  CloseHandle(in);
  return ok && FlushFileBuffers(out);
}

}  // namespace

// Held by a handle that lets others read, write, rename and delete the
// file, but not open it without sharing, as DeleteUnheldFile does.
HeldTemp TakeTempFileInto(const std::string& from, const std::string& dir) {
  HeldTemp held;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  unsigned seed = static_cast<unsigned>(now.QuadPart) ^ (GetCurrentProcessId() << 16) ^ GetCurrentThreadId();
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 1103515245u + 12345u;
    char name[16];
    std::snprintf(name, sizeof name, "%08x", seed ^ static_cast<unsigned>(GetTickCount()));
    const std::string path = dir + kBesidePrefix + name + ".tmp";
    HANDLE file = CreateFileW(Utf16(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      break;
    }
    if (CopyInto(from, file)) {
      held = {path, reinterpret_cast<LockHandle>(file), kNoLock};
      return held;
    }
    DeleteFileW(Utf16(path).c_str());
    CloseHandle(file);
    break;
  }
  return held;
}

void ReleaseTemp(const HeldTemp& held) {
  if (held.lock != kNoLock) CloseHandle(reinterpret_cast<HANDLE>(held.lock));
}

bool DeleteUnheldFile(const std::string& path) {
  HANDLE file = CreateFileW(Utf16(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool MoveReplacing(const std::string& from, const std::string& to) {
  return MoveFileExW(Utf16(from).c_str(), Utf16(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool CopyPermissions(const std::string& like, const std::string& to) {
  const std::wstring likeW = Utf16(like);
  const std::wstring toW = Utf16(to);
  const DWORD attributes = GetFileAttributesW(likeW.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  // The access list as `like` has it; where the system keeps none (FAT),
  // `to` keeps its folder's.
  DWORD size = 0;
  GetFileSecurityW(likeW.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<char> security(size);
  if (size > 0 && GetFileSecurityW(likeW.c_str(), DACL_SECURITY_INFORMATION, security.data(), size, &size)) {
    SetFileSecurityW(toW.c_str(), DACL_SECURITY_INFORMATION, security.data());
  }
  SetFileAttributesW(toW.c_str(), (attributes & kSettable) ? (attributes & kSettable) : FILE_ATTRIBUTE_NORMAL);
  return true;
}

// A new file has them already: the folder's inherited access list.
bool UseDefaultPermissions(const std::string&) { return true; }

bool DeleteFile(const std::string& path) {
  return DeleteFileW(Utf16(path).c_str()) != 0;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesW(Utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Utf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {
std::wstring FullPath(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::vector<wchar_t> buffer(size);
  DWORD length = GetFullPathNameW(path.c_str(), size, buffer.data(), nullptr);
  if (length == 0 || length >= size) return path;
  return std::wstring(buffer.data(), length);
}
}  // namespace

// Names compared as the file system compares them: without regard to case,
// in every script (CompareStringOrdinal, not a code page's idea of case).
bool SamePath(const std::string& a, const std::string& b) {
  const std::wstring fullA = FullPath(Utf16(a));
  const std::wstring fullB = FullPath(Utf16(b));
  return CompareStringOrdinal(fullA.data(), static_cast<int>(fullA.size()), fullB.data(),
                              static_cast<int>(fullB.size()), TRUE) == CSTR_EQUAL;
}

long long FileSize(const std::string& path) {
  HANDLE file = CreateFileW(Utf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size;
  long long result = GetFileSizeEx(file, &size) ? size.QuadPart : -1;
  CloseHandle(file);
  return result;
}

}  // namespace platform
}  // namespace velmora
