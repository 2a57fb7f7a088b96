/*
 * Counts the notes of each track and channel in two files and compares the counts track by track,
 * by position. The source is counted on a thread started by the constructor, or inside NotesLost.
 * That thread writes before_, sourceRead_ and sourceLayout_, so they may be read only after the
 * join.
 */
#include "verify/note_count.h"

#include <vector>

#include "verify/smf_reader.h"

namespace velmora {

NotesFound NotesLost(const std::string& source, const std::string& result) {
  return NoteCheck(source).NotesLost(result);
}

NoteCheck::NoteCheck(const std::string& source, int workers, bool alongside)
    : source_(source), workers_(workers), alongside_(alongside) {
  if (alongside_) counting_ = std::thread([this] { CountSource(); });
}

NoteCheck::~NoteCheck() {
  // Destroying a std::thread that is still joinable terminates the program, so this waits even if
  // NotesLost was never called.
  if (counting_.joinable()) counting_.join();
}

void NoteCheck::CountSource() {
  std::string fault, error;
  sourceRead_ = CountNotes(source_, &before_, &fault, &error, workers_, &sourceLayout_);
}

NotesFound NoteCheck::NotesLost(const std::string& result) {
  if (!alongside_) CountSource();
  std::vector<NoteCounts> after;
  std::string fault, error;
  resultRead_ = CountNotes(result, &after, &fault, &error, workers_, &resultLayout_);
  const bool resultRead = resultRead_;
  resultWellFormed_ = resultRead && fault.empty();
  // Joined only now, so both files are counted at the same time.
  if (counting_.joinable()) counting_.join();
  const std::vector<NoteCounts>& before = before_;
  NotesFound found;
  if (!sourceRead_) return found;  // nothing there to lose
  if (!resultRead) {
    found.kind = NotesFound::Kind::kUnreadable;
  } else if (!fault.empty()) {
    found.kind = NotesFound::Kind::kMalformed;
    found.fault = fault;
  }
  if (!found.empty()) return found;
  for (std::size_t t = 0; t < before.size() || t < after.size(); ++t) {
    // A track that one file lacks counts as having no notes.
    static const NoteCounts kNone{};
    const NoteCounts& a = t < before.size() ? before[t] : kNone;
    const NoteCounts& b = t < after.size() ? after[t] : kNone;
    for (int c = 0; c < 16; ++c) {
      if (a[c] == b[c]) continue;
      found.kind = NotesFound::Kind::kChanged;
      // With 7 differences, 5 are kept and `more` is 2.
      if (found.changes.size() < NotesFound::kChangesKept) {
        found.changes.push_back({t, c + 1, a[c], b[c]});
      } else {
        ++found.more;
      }
    }
  }
  return found;
}

}  // namespace velmora
