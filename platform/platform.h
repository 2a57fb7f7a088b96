// What the job, the work directory and the settings need of the operating
// system. Each backend splits it the same way: files_*.cpp, processes_*.cpp
// and profile_*.cpp, *_win32.cpp calling the Win32 functions and *_posix.cpp
// giving the same contract on Linux. Paths and texts are UTF-8 on both
// (the Win32 backend turns them into UTF-16 for the wide functions,
// utf16_win32.h); the other encodings (code page 932, Windows-1252,
// UTF-16LE) are in code_page.h.
#ifndef VELMORA_PLATFORM_PLATFORM_H
#define VELMORA_PLATFORM_PLATFORM_H

#include <string>
#include <vector>

// <windows.h> maps several of these names onto its own A/W functions. A file
// that includes it before this header calls the contract's functions by
// their plain names all the same (and the Win32 ones by their A names).
#ifdef _WIN32
#undef MoveFile
#undef CopyFile
#undef DeleteFile
#undef FindExecutable
#undef GetProfileString
#undef GetProfileInt
#undef WriteProfileString
#endif

namespace velmora {
namespace platform {

// Files, directories and the search (files_*.cpp).

// The directory separator: '\\' on Windows, '/' on POSIX.
extern const char kSeparator;

// `name` in the folder `dir`: one separator between them, none added where
// `dir` ends in one. Paths are UTF-8, where a separator byte is always a
// separator (a folder named 表 or ソ ends in no 5C byte).
inline std::string JoinPath(const std::string& dir, const std::string& name) {
  return (!dir.empty() && dir.back() == kSeparator ? dir : dir + kSeparator) + name;
}

// The names (no directory) of the entries that match a path or wildcard
// pattern, in the order the system returns them. Empty when none match.
std::vector<std::string> FindFiles(const std::string& pattern);

// Drive and directory of a path, with the trailing separator; "" if none.
std::string DirectoryOf(const std::string& path);

std::string GetCurrentDir();
bool SetCurrentDir(const std::string& path);
// The system's temporary folder; false when there is none.
bool GetTempDir(std::string* path);
// Creates an empty file with a unique name in `dir` and returns its path,
// or "" on failure. Only its owner may read it (on POSIX).
std::string MakeTempFile(const std::string& dir, const std::string& prefix);
// Creates one directory, which only its maker may enter on POSIX; false if
// it exists or cannot be made.
bool CreateDir(const std::string& path);
// Deletes a directory and everything in it, silently.
void RemoveTree(const std::string& path);
// Deletes the directory `path` if it is empty, in one step: an entry made
// in it meanwhile keeps it. False when it is not removed.
bool RemoveEmptyDir(const std::string& path);
// Seconds since an entry was last made or removed in the directory `path`;
// -1 when it is no directory.
long long DirectoryAge(const std::string& path);

// Lock files: the mark of a process that still runs. A lock is held from
// CreateLockFile or TakeLockFile until RemoveLockedTree or the end of the
// process, however it ends (flock on POSIX, a file opened without sharing on
// Windows); programs the process starts do not inherit it.
using LockHandle = long long;
constexpr LockHandle kNoLock = -1;
// Creates the lock file `path` in a folder the caller has just made and
// holds it; it appears already held. kNoLock when it cannot be made, or a
// file of that name is there already.
LockHandle CreateLockFile(const std::string& path);
// Holds the existing lock file `path` that no process holds any more;
// kNoLock while one does, or when there is no such file.
LockHandle TakeLockFile(const std::string& path);
// Deletes the directory `path` with everything in it, `lock` (a lock file
// in it) among them, and lets the lock go.
void RemoveLockedTree(const std::string& path, LockHandle lock);

// Renames a file; fails if `to` exists.
bool MoveFile(const std::string& from, const std::string& to);
// The copy gets the permissions of `from` (its mode, its attributes; on
// POSIX its owner and group where the process may set them).
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
// Gives the file `path` the second name `backup` (a hard link), or where
// the file system has none, a copy of it there; fails if `backup` exists.
// `path` stays as it is either way.
bool MakeBackup(const std::string& path, const std::string& backup);

// A temporary file of ours beside a target, held (locked) for as long as
// the run uses it, so that one a killed run left behind is known for a dead
// run's by its name (kBesidePrefix, ".tmp") and its lock.
constexpr char kBesidePrefix[] = "velmora-";
struct HeldTemp {
  std::string path;  // empty: none could be made
  LockHandle lock = kNoLock;
  LockHandle name = kNoLock;  // on POSIX the file first made under the name
};
// The content of `from`, a temporary file of ours, as a new held file in
// `dir`: on POSIX moved there where both are on one file system (it keeps
// its private mode), else copied into a private new file; on Windows always
// copied, so the file gets that folder's security settings. A failure
// leaves nothing in `dir`.
HeldTemp TakeTempFileInto(const std::string& from, const std::string& dir);
// Lets the lock of `held` go, whether or not its file is still there.
void ReleaseTemp(const HeldTemp& held);
// Deletes the file `path` when no run holds it (TakeTempFileInto); false
// when one does or it is no file of that kind.
bool DeleteUnheldFile(const std::string& path);
// Moves `from` onto `to` in one step, replacing a file there; both in one
// folder. Written through to the disk on Windows.
bool MoveReplacing(const std::string& from, const std::string& to);
// Gives `to` the permissions of `like`: its mode on POSIX, and its owner
// and group where the process may set them; its attributes and access list
// on Windows.
bool CopyPermissions(const std::string& like, const std::string& to);
// Gives `path` the permissions a new file gets (on POSIX the mode 0666 less
// the umask; on Windows it has them already).
bool UseDefaultPermissions(const std::string& path);
// Puts the content of `from`, a temporary file of ours, at `to`: taken
// beside `to` first (TakeTempFileInto), then moved onto it in one step, so
// that `to` is always either the file it was or the whole new one
// (place_file.cpp, the same on every system). The copy is made in `to`'s
// folder, so it gets that folder's security settings, not those of the
// temporary folder. The held files that killed runs left in that folder
// are deleted first.
bool PlaceFile(const std::string& from, const std::string& to, bool failIfExists);
// PlaceFile(from, to, false), and `to` gets the permissions of `like`, set
// before `to` appears, so that a private file is never readable by others.
bool PlaceFileLike(const std::string& from, const std::string& to, const std::string& like);
bool DeleteFile(const std::string& path);
bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Whether two paths name the same file as the system compares names.
bool SamePath(const std::string& a, const std::string& b);
// Size in bytes, or -1 when the file cannot be opened.
long long FileSize(const std::string& path);

// Programs (processes_*.cpp).

// The program the system associates with a file; false when there is none.
bool FindExecutable(const std::string& file, std::string* program);
// Starts `program` with `file` as its one argument; false when it did not
// start. Neither path can change what starts.
bool StartProgram(const std::string& program, const std::string& file);

// The private-profile (INI) functions (profile_*.cpp).

// Section and key found without regard to case, other lines kept, file,
// section and key created when missing, a new key appended at the end of
// its section.
std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& fallback, const std::string& iniPath);
int GetProfileInt(const std::string& section, const std::string& key, int fallback,
                  const std::string& iniPath);
bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& iniPath);

}  // namespace platform
}  // namespace velmora

#endif
