#include "job/work_dir.h"

#include "platform/platform.h"

namespace velmora {

namespace {

constexpr int kWorkDirNames = 1000;
constexpr char kPrefix[] = "velmtmp";

std::string NameOf(int n) { return kPrefix + std::to_string(n); }

// Whether `name` is one of velmtmp0 to velmtmp999, written as they are made.
bool IsWorkDirName(const std::string& name) {
  const std::size_t prefix = sizeof kPrefix - 1;
  if (name.size() <= prefix || name.size() > prefix + 3 || name.compare(0, prefix, kPrefix) != 0) return false;
  for (std::size_t i = prefix; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return NameOf(std::stoi(name.substr(prefix))) == name;
}

// Deletes the work dir `dir` whose lock is held: everything else first, the
// lock and the folder last, so that a removal cut short leaves the lock
// while anything else is left, or an empty folder.
void RemoveHeldWorkDir(const std::string& dir, platform::LockHandle lock) {
  for (const std::string& name : platform::FindFiles(platform::JoinPath(dir, "*"))) {
    if (name != kWorkDirLock) platform::RemoveTree(platform::JoinPath(dir, name));
  }
  platform::RemoveLockedTree(dir, lock);
}

// Removes every work dir in `temp` whose run is gone: its lock can be taken,
// or it has none and is empty (a removal cut short) or old. One whose run
// still holds its lock stays; so does one just made, which is empty until
// it holds the lock file it is making ("velmora.lock.new"), and then holds
// that until it has its lock.
void RemoveDeadWorkDirs(const std::string& temp) {
  for (const std::string& name : platform::FindFiles(temp + kPrefix + "*")) {
    if (!IsWorkDirName(name)) continue;
    const std::string dir = temp + name;
    const std::string lock = platform::JoinPath(dir, kWorkDirLock);
    const platform::LockHandle taken = platform::TakeLockFile(lock);
    if (taken != platform::kNoLock) {
      RemoveHeldWorkDir(dir, taken);
    } else if (platform::IsDirectory(dir) && !platform::FileExists(lock)) {
      // An empty one goes only as long as it is empty: another run may
      // have just made it and be making its lock there.
      if (!platform::RemoveEmptyDir(dir) && platform::DirectoryAge(dir) >= kLocklessWorkDirAge)
        platform::RemoveTree(dir);
    }
  }
}

}  // namespace

WorkDir CreateWorkDir() {
  WorkDir workDir;
  if (!platform::GetTempDir(&workDir.path)) workDir.path = platform::GetCurrentDir();
  workDir.path = platform::JoinPath(workDir.path, "");
  platform::SetCurrentDir(workDir.path);
  RemoveDeadWorkDirs(workDir.path);
  for (int n = 0; n < kWorkDirNames; ++n) {
    const std::string dir = workDir.path + NameOf(n);
    if (!platform::CreateDir(dir)) continue;
    workDir.lock = platform::CreateLockFile(platform::JoinPath(dir, kWorkDirLock));
    if (workDir.lock == platform::kNoLock) {
      // Without its lock the directory would look like a dead run's. It may
      // be another run's already: a run that found it empty removed it, and
      // that run made it anew; then it is not empty, and stays.
      platform::RemoveEmptyDir(dir);
      continue;
    }
    workDir.path = platform::JoinPath(dir, "");
    workDir.own = true;
    break;
  }
  return workDir;
}

int RemoveWorkDir(const WorkDir& workDir) {
  // Without a directory of our own the work dir is the temporary folder,
  // which is never removed; the job deletes its temporary files itself.
  if (!workDir.own) return 1;
  std::string path = workDir.path;
  std::size_t last = path.size() - 1;
  if (path[last] == platform::kSeparator) path.resize(last);
  RemoveHeldWorkDir(path, workDir.lock);
  return 1;
}

}  // namespace velmora
