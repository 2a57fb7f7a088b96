// Files, directories, lock files and the search on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/platform.h"

namespace velmora {
namespace platform {

const char kSeparator = '/';

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::vector<std::string> FindFiles(const std::string& pattern) {
  std::vector<std::string> names;
  std::string dir = DirectoryOf(pattern);
  std::string name = pattern.substr(dir.size());
  if (name.empty()) return names;
  if (name.find_first_of("*?") == std::string::npos) {
    if (FileExists(pattern)) names.push_back(name);
    return names;
  }
  // Only * and ? are wildcards, as on Windows: "[" and "\\" stand for themselves.
  std::string glob;
  for (char c : name) glob += c == '[' ? std::string("[[]") : std::string(1, c);
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (dirent* entry = readdir(d)) {
    if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
    // Wildcards match without regard to case, as they do on Windows.
    if (fnmatch(glob.c_str(), entry->d_name, FNM_CASEFOLD | FNM_PERIOD | FNM_NOESCAPE) == 0)
      names.push_back(entry->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string GetCurrentDir() {
  std::vector<char> buffer(PATH_MAX);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool SetCurrentDir(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

bool GetTempDir(std::string* path) {
  const char* tmp = std::getenv("TMPDIR");
  *path = (tmp && *tmp) ? tmp : "/tmp";
  struct stat st;
  if (stat(path->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (path->back() != '/') *path += '/';
  return true;
}

std::string MakeTempFile(const std::string& dir, const std::string& prefix) {
  std::string path = dir + prefix + "XXXXXX.tmp";
  // mkstemps makes it private: what it holds is the user's, and beside a
  // target it stays so until it is given the target's permissions.
  int fd = mkstemps(&path[0], 4);
  if (fd < 0) return std::string();
  close(fd);
  return path;
}

bool UseDefaultPermissions(const std::string& path) {
  mode_t mask = umask(0);
  umask(mask);
  return chmod(path.c_str(), 0666 & ~mask) == 0;
}

// The work dir holds the passes' copies of the user's files, private ones too.
bool CreateDir(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

void RemoveTree(const std::string& path) { nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

bool RemoveEmptyDir(const std::string& path) { return rmdir(path.c_str()) == 0; }

long long DirectoryAge(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  long long age = static_cast<long long>(std::time(nullptr)) - st.st_mtime;
  return age < 0 ? 0 : age;
}

LockHandle CreateLockFile(const std::string& path) {
  // Made and locked under another name first: a file that could be seen
  // before flock holds it would look like the lock of a run that is gone.
  // It takes its name only where none stands: of two runs in one folder,
  // one has the lock.
  const std::string fresh = path + ".new";
  int fd = open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return kNoLock;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) == 0 && link(fresh.c_str(), path.c_str()) == 0;
  unlink(fresh.c_str());
  if (!held) {
    close(fd);
    return kNoLock;
  }
  return fd;
}

LockHandle TakeLockFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kNoLock;
  // Free, and still the file of that name: a run removing its directory
  // lets its lock go once the lock file is gone, and the name may by then
  // be another run's.
  struct stat held, named;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &held) != 0 || held.st_nlink == 0 ||
      stat(path.c_str(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev) {
    close(fd);
    return kNoLock;
  }
  return fd;
}

// The lock is held until the directory is gone: meanwhile no other run
// takes it for the lock of a run that has ended.
void RemoveLockedTree(const std::string& path, LockHandle lock) {
  RemoveTree(path);
  if (lock != kNoLock) close(static_cast<int>(lock));
}

bool FileExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SamePath(const std::string& a, const std::string& b) {
  if (a == b) return true;
  char ra[PATH_MAX], rb[PATH_MAX];
  return realpath(a.c_str(), ra) && realpath(b.c_str(), rb) && std::strcmp(ra, rb) == 0;
}

long long FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  struct stat st;
  long long size = fstat(fileno(f), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  std::fclose(f);
  return size;
}

bool MoveFile(const std::string& from, const std::string& to) {
  if (FileExists(to)) return false;
  return rename(from.c_str(), to.c_str()) == 0;
}

namespace {

// The owner and group of `st` for the open file `fd`, as far as the process
// may give them (root may; another user keeps at least a group of its own).
void GiveOwner(int fd, const struct stat& st) {
  if (fchown(fd, st.st_uid, st.st_gid) != 0) (void)fchown(fd, static_cast<uid_t>(-1), st.st_gid);
}

// Copies what `in` holds from its position into `out`; false on an error.
bool CopyContent(int in, int out) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t got = read(in, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(out, buffer.data() + done, got - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
  }
}

}  // namespace

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  int in = open(from.c_str(), O_RDONLY);
  if (in < 0) return false;
  struct stat st;
  const bool known = fstat(in, &st) == 0;
  const mode_t mode = known ? (st.st_mode & 07777) : 0600;
  // Created with no more permissions than `from`'s (the umask may take some away).
  int flags = O_WRONLY | O_CREAT | (failIfExists ? O_EXCL : O_TRUNC);
  int out = open(to.c_str(), flags, mode);
  if (out < 0) {
    close(in);
    return false;
  }
  if (known) GiveOwner(out, st);
  // A file of another user's, replaced on Yes, may keep its mode.
  fchmod(out, mode);
  bool ok = CopyContent(in, out);
  close(in);
  if (close(out) != 0) ok = false;
  return ok;
}

bool MakeBackup(const std::string& path, const std::string& backup) {
  if (link(path.c_str(), backup.c_str()) == 0) return true;
  return errno != EEXIST && CopyFile(path, backup, true);
}

HeldTemp TakeTempFileInto(const std::string& from, const std::string& dir) {
  HeldTemp held;
  // Held before it moves, so that its new name never names a file no run holds.
  const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return held;
  flock(source, LOCK_EX | LOCK_NB);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = dir + kBesidePrefix + "XXXXXX.tmp";
    const int fd = mkostemps(&path[0], 4, O_CLOEXEC);
    if (fd < 0) break;
    // Another run may have taken the new name for a dead run's between its
    // making and its lock: then it is gone, or its lock is taken.
    struct stat st;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 || st.st_nlink == 0) {
      close(fd);
      continue;
    }
    if (rename(from.c_str(), path.c_str()) == 0) {
      held = {path, source, fd};
      return held;
    }
    // Another file system: a copy into the private new file.
    if (CopyContent(source, fd)) {
      close(source);
      held = {path, fd, kNoLock};
      return held;
    }
    unlink(path.c_str());
    close(fd);
    break;
  }
  close(source);
  return held;
}

void ReleaseTemp(const HeldTemp& held) {
  if (held.lock != kNoLock) close(static_cast<int>(held.lock));
  if (held.name != kNoLock) close(static_cast<int>(held.name));
}

bool DeleteUnheldFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat held, named;
  // Still the file that was locked: its name may have gone to another since.
  const bool unheld = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                      lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
                      named.st_ino == held.st_ino;
  const bool deleted = unheld && unlink(path.c_str()) == 0;
  close(fd);
  return deleted;
}

bool MoveReplacing(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool CopyPermissions(const std::string& like, const std::string& to) {
  struct stat st;
  if (stat(like.c_str(), &st) != 0) return false;
  // The owner first: a change of owner may take the set-id bits away.
  const int fd = open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    GiveOwner(fd, st);
    close(fd);
  }
  return chmod(to.c_str(), st.st_mode & 07777) == 0;
}

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

}  // namespace platform
}  // namespace velmora
