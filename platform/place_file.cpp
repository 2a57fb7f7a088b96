// Placing a result: the same steps on every system, over the backend's
// copy, permissions and moves.
#include "platform/platform.h"

namespace velmora {
namespace platform {

namespace {
// Taken beside `to` first, so that a copy cut off (a full disk, a lost
// share) never cuts the file at `to`; then moved onto it in one step.
bool Place(const std::string& from, const std::string& to, const std::string* like, bool failIfExists) {
  std::string dir = DirectoryOf(to);
  if (dir.empty()) dir = std::string(".") + kSeparator;
  const std::string beside = MakeTempFile(dir, "vel");
  if (beside.empty()) return false;
  const bool placed = TakeTempFile(from, beside) &&
                      (like ? CopyPermissions(*like, beside) : UseDefaultPermissions(beside)) &&
                      (failIfExists ? MoveFile(beside, to) : MoveReplacing(beside, to));
  if (!placed) {
    // A rename took `from` along: give it back for another try (on Yes).
    if (!FileExists(from)) MoveReplacing(beside, from);
    DeleteFile(beside);
  }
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
