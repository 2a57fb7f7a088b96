// The per-run work directory "velmtmp%d" under the temporary folder, which
// holds the temporary files of every conversion. A run holds the lock file
// kWorkDirLock inside its directory for as long as it lives, so that a run
// killed before it could remove its directory leaves one that the next run
// knows for a dead run's.
#ifndef VELMORA_JOB_WORK_DIR_H
#define VELMORA_JOB_WORK_DIR_H

#include <string>

#include "platform/platform.h"

namespace velmora {

constexpr char kWorkDirLock[] = "velmora.lock";
// A directory without a lock file (one made by an earlier version, or by a
// run killed between making it and its lock) counts as a dead run's once
// nothing changed in it for this long: a run of an earlier version may still
// use it.
constexpr long long kLocklessWorkDirAge = 60 * 60;

struct WorkDir {
  std::string path;                               // ends in the separator
  bool own = false;                               // false: no directory of our own could be made
  platform::LockHandle lock = platform::kNoLock;  // held while the run lives
};

// Removes the work dirs of runs that are gone, then makes the directory
// (trying velmtmp0 to velmtmp999) with its lock and leaves the temporary
// folder as the current directory. When no name is free the work dir is the
// temporary folder itself.
WorkDir CreateWorkDir();
// Deletes the directory with everything in it and lets its lock go (nothing
// when the work dir is the temporary folder itself). Returns 1 whatever
// happened.
int RemoveWorkDir(const WorkDir& workDir);

}  // namespace velmora

#endif
