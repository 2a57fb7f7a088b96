// Placing a result: the same steps on every system, over the backend's
// held temporary files, permissions and moves.
#include <mutex>
#include <set>

#include "platform/platform.h"

namespace velmora {
namespace platform {

namespace {

// Whether `name` is one TakeTempFileInto makes: the prefix, letters and
// digits, ".tmp".
bool IsBesideName(const std::string& name) {
  const std::size_t prefix = sizeof kBesidePrefix - 1;
  if (name.size() <= prefix + 4 || name.compare(0, prefix, kBesidePrefix) != 0 ||
      name.compare(name.size() - 4, 4, ".tmp") != 0)
    return false;
  for (std::size_t i = prefix; i < name.size() - 4; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// The files beside a target that runs killed while placing left in `dir`;
// those of runs that still live are held, and stay. Once a folder in a
// run: a folder of many files is listed once, not once a file.
void RemoveDeadTempFiles(const std::string& dir) {
  static std::mutex mutex;
  static std::set<std::string> cleaned;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!cleaned.insert(dir).second) return;
  }
  for (const std::string& name : FindFiles(dir + kBesidePrefix + "*.tmp")) {
    if (IsBesideName(name)) DeleteUnheldFile(dir + name);
  }
}

// Taken beside `to` first, so that a copy cut off (a full disk, a lost
// share) never cuts the file at `to`; then moved onto it in one step.
bool Place(const std::string& from, const std::string& to, const std::string* like, bool failIfExists) {
  std::string dir = DirectoryOf(to);
  if (dir.empty()) dir = std::string(".") + kSeparator;
  RemoveDeadTempFiles(dir);
  const HeldTemp beside = TakeTempFileInto(from, dir);
  if (beside.path.empty()) return false;
  const bool placed = (like ? CopyPermissions(*like, beside.path) : UseDefaultPermissions(beside.path)) &&
                      (failIfExists ? MoveFile(beside.path, to) : MoveReplacing(beside.path, to));
  if (!placed) {
    // A move took `from` along: give it back for another try (on Yes).
    if (!FileExists(from)) MoveReplacing(beside.path, from);
    DeleteFile(beside.path);
  }
  ReleaseTemp(beside);
  return placed;
}

}  // namespace

bool PlaceFile(const std::string& from, const std::string& to, bool failIfExists) {
  return Place(from, to, nullptr, failIfExists);
}

bool PlaceFileLike(const std::string& from, const std::string& to, const std::string& like) {
  return Place(from, to, &like, false);
}

}  // namespace platform
}  // namespace velmora
