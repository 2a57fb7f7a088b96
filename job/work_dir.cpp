#include "job/work_dir.h"

#include <cstdio>

#include "platform/platform.h"

namespace velmora {

namespace {
bool IsLeadByte(unsigned char b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }
constexpr int kWorkDirNames = 1000;
}  // namespace

bool IsTrueBackslash(const std::string& text, std::size_t index) {
  if (index == 0) return true;
  unsigned char tested = static_cast<unsigned char>(text[index]);
  if (tested >= 0x80) return false;
  unsigned char b1 = static_cast<unsigned char>(text[index - 1]);
  if (!IsLeadByte(b1)) return true;
  // With no byte before b1, b1 cannot end an earlier double-byte character:
  // it leads one whose second byte is the tested one.
  if (index < 2) return false;
  unsigned char b2 = static_cast<unsigned char>(text[index - 2]);
  return IsLeadByte(b2);
}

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
