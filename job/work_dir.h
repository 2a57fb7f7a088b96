// The per-run work directory "velmtmp%d" under the temporary folder, which
// holds the temporary files of every conversion.
#ifndef VELMORA_JOB_WORK_DIR_H
#define VELMORA_JOB_WORK_DIR_H

#include <string>

namespace velmora {

struct WorkDir {
  std::string path;   // ends in the separator
  bool own = false;   // false: no directory of our own could be made
};

// Makes the directory (trying velmtmp0 to velmtmp999) and leaves the
// temporary folder as the current directory. When no name is free the work
// dir is the temporary folder itself.
WorkDir CreateWorkDir();
// Deletes the directory with everything in it (nothing when the work dir is
// the temporary folder itself). Returns 1 whatever happened.
int RemoveWorkDir(const WorkDir& workDir);

}  // namespace velmora

#endif
