#include "job/work_dir.h"

#include <cstdio>

#include "platform/code_page.h"
#include "platform/platform.h"

namespace velmora {

namespace {
constexpr int kWorkDirNames = 1000;
}  // namespace

WorkDir CreateWorkDir() {
  WorkDir workDir;
  if (!platform::GetTempDir(&workDir.path)) workDir.path = platform::GetCurrentDir();
  if (workDir.path.empty() || workDir.path.back() != platform::kSeparator) workDir.path += platform::kSeparator;
  platform::SetCurrentDir(workDir.path);
  for (int n = 0; n < kWorkDirNames; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "velmtmp%d", n);
    if (platform::CreateDir(workDir.path + name)) {
      workDir.path += name;
      workDir.path += platform::kSeparator;
      workDir.own = true;
      break;
    }
  }
  return workDir;
}

int RemoveWorkDir(const WorkDir& workDir) {
  // Without a directory of our own the work dir is the temporary folder,
  // which is never removed; the job deletes its temporary files itself.
  if (!workDir.own) return 1;
  std::string path = workDir.path;
  std::size_t last = path.size() - 1;
  if (path[last] == platform::kSeparator && IsTrueBackslash(path, last)) path.resize(last);
  platform::RemoveTree(path);
  return 1;
}

}  // namespace velmora
