/*
 * Implements the platform functions as thin forwards to real_platform, with a switch in front of
 * those that tests need to break. A switched function passes Fails its own switch and one of its
 * paths, and returns its failure value without reaching the real call when the answer is true.
 * Tests and these functions share one Faults object, so switches must be set through Injected()
 * before the code under test runs, and Reset() keeps one test's counts out of the next.
 */
#include "tests/faults/faulty_platform.h"

#include <cstdio>

#include "platform/platform.h"

// The real POSIX layer, compiled a second time under the namespace
// real_platform (cmake/tests.cmake), declared from the same header.
#define platform real_platform
#undef VELMORA_PLATFORM_PLATFORM_H
#include "platform/platform.h"
#undef platform

namespace velmora {

namespace faulty {

namespace {
Faults faults;

// The filters return before the count, so calls on other paths use up no numbers. With failing =
// {2} and onlyPath "a", the calls a, b, a fail only at the third. Paths are compared as text, so
// another spelling of the same file does not match.
bool Fails(Switch& s, const std::string& path) {
  if (!s.onlyPath.empty() && s.onlyPath != path) return false;
  if (!s.onlyDir.empty() && real_platform::DirectoryOf(path) != s.onlyDir) return false;
  ++s.calls;
  return s.always || s.failing.count(s.calls) > 0;
}
}  // namespace

Faults& Injected() { return faults; }
// Assigns in place, so the counters restart at 0 and references taken from Injected() stay valid.
void Reset() { faults = Faults(); }

}  // namespace faulty

namespace platform {

using faulty::faults;

const char kSeparator = '/';

std::vector<std::string> FindFiles(const std::string& pattern) { return real_platform::FindFiles(pattern); }
std::string DirectoryOf(const std::string& path) { return real_platform::DirectoryOf(path); }
std::string GetCurrentDir() { return real_platform::GetCurrentDir(); }
bool SetCurrentDir(const std::string& path) { return real_platform::SetCurrentDir(path); }
bool GetTempDir(std::string* path) { return real_platform::GetTempDir(path); }

std::string MakeTempFile(const std::string& dir, const std::string& prefix) {
  // The switch sees the folder, as no file name exists yet: onlyPath must name that folder, and
  // onlyDir its parent.
  if (faulty::Fails(faults.makeTempFile, dir)) return faults.tempFileInstead;
  return real_platform::MakeTempFile(dir, prefix);
}

bool CreateDir(const std::string& path) { return real_platform::CreateDir(path); }
void RemoveTree(const std::string& path) { real_platform::RemoveTree(path); }
bool RemoveEmptyDir(const std::string& path) { return real_platform::RemoveEmptyDir(path); }
long long DirectoryAge(const std::string& path) { return real_platform::DirectoryAge(path); }
LockHandle CreateLockFile(const std::string& path) { return real_platform::CreateLockFile(path); }
LockHandle TakeLockFile(const std::string& path) { return real_platform::TakeLockFile(path); }
void RemoveLockedTree(const std::string& path, LockHandle lock) { real_platform::RemoveLockedTree(path, lock); }

bool MoveFile(const std::string& from, const std::string& to) {
  // Matches on the source, unlike MoveReplacing, which matches on the target.
  if (faulty::Fails(faults.moveFile, from)) return false;
  return real_platform::MoveFile(from, to);
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  if (!faulty::Fails(faults.copyFile, to)) return real_platform::CopyFile(from, to, failIfExists);
  // An existing target stays untouched under failIfExists, since such a copy may not overwrite it.
  // Otherwise "wb" truncates the target and leaves four bytes.
  if (faults.copyLeavesPart && !(failIfExists && real_platform::FileExists(to))) {
    std::FILE* f = std::fopen(to.c_str(), "wb");
    if (f) {
      std::fputs("MThd", f);
      std::fclose(f);
    }
  }
  return false;
}

bool MakeBackup(const std::string& path, const std::string& backup) {
  if (faulty::Fails(faults.makeBackup, backup)) return false;
  return real_platform::MakeBackup(path, backup);
}

// Taken as a copy, so that the copy's faults reach the placing; held by
// nothing.
HeldTemp TakeTempFileInto(const std::string& from, const std::string& dir) {
  HeldTemp held;
  // Calls the real layer directly, so the makeTempFile switch neither fails nor counts this call.
  const std::string path = real_platform::MakeTempFile(dir, kBesidePrefix);
  if (path.empty()) return held;
  // The target's name is new on each call, so a test can single out this copy with onlyDir but not
  // with onlyPath.
  if (!CopyFile(from, path, false)) {
    // Removes a partial copy without using up a number of the deleteFile switch.
    real_platform::DeleteFile(path);
    return held;
  }
  held.path = path;
  return held;
}

void ReleaseTemp(const HeldTemp&) {}
// Bypasses the deleteFile switch, which acts on DeleteFile alone.
bool DeleteUnheldFile(const std::string& path) { return real_platform::DeleteUnheldFile(path); }

bool MoveReplacing(const std::string& from, const std::string& to) {
  if (faulty::Fails(faults.moveReplacing, to)) return false;
  return real_platform::MoveReplacing(from, to);
}

bool UseDefaultPermissions(const std::string& path) { return real_platform::UseDefaultPermissions(path); }

bool CopyPermissions(const std::string& like, const std::string& to) {
  return real_platform::CopyPermissions(like, to);
}

bool DeleteFile(const std::string& path) {
  // A device standing in for a temporary file is never deleted.
  if (path.compare(0, 5, "/dev/") == 0) return false;
  // Asked after the device test, so refused device paths are not counted.
  if (faulty::Fails(faults.deleteFile, path)) return false;
  return real_platform::DeleteFile(path);
}

bool FileExists(const std::string& path) { return real_platform::FileExists(path); }
bool IsDirectory(const std::string& path) { return real_platform::IsDirectory(path); }
bool SamePath(const std::string& a, const std::string& b) { return real_platform::SamePath(a, b); }
long long FileSize(const std::string& path) { return real_platform::FileSize(path); }
bool FindExecutable(const std::string& file, std::string* program) {
  return real_platform::FindExecutable(file, program);
}

bool StartProgram(const std::string& program, const std::string& file) {
  // Matches on the file to open, not on the program.
  if (faulty::Fails(faults.startProgram, file)) return false;
  return real_platform::StartProgram(program, file);
}

}  // namespace platform
}  // namespace velmora
