// Files, directories and the search on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  int fd = mkstemps(&path[0], 4);
  if (fd < 0) return std::string();
  // The file may become the user's converted file: give it the mode a new
  // file gets, not mkstemps' private one.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  return path;
}

bool CreateDir(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

void RemoveTree(const std::string& path) { nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

bool FileExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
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

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  int in = open(from.c_str(), O_RDONLY);
  if (in < 0) return false;
  int flags = O_WRONLY | O_CREAT | (failIfExists ? O_EXCL : O_TRUNC);
  int out = open(to.c_str(), flags, 0666);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t got = read(in, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(out, buffer.data() + done, got - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        ok = false;
        break;
      }
      done += put;
    }
    if (!ok) break;
  }
  close(in);
  if (close(out) != 0) ok = false;
  return ok;
}

bool PlaceFile(const std::string& from, const std::string& to, bool failIfExists) {
  int rc = failIfExists ? renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                        : rename(from.c_str(), to.c_str());
  if (rc == 0) return true;
  if (errno == EEXIST) return false;
  // Another file system, or no atomic no-replace rename here: copy.
  return CopyFile(from, to, failIfExists);
}

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

}  // namespace platform
}  // namespace velmora
