#include "verify/note_count.h"

#include <cstdio>
#include <vector>

#include "verify/smf_reader.h"

namespace velmora {

std::string NotesLost(const std::string& source, const std::string& result) {
  return NoteCheck(source).NotesLost(result);
}

NoteCheck::NoteCheck(const std::string& source)
    : counting_([this, source] {
        std::string fault, error;
        sourceRead_ = CountNotes(source, &before_, &fault, &error);
      }) {}

NoteCheck::~NoteCheck() {
  if (counting_.joinable()) counting_.join();
}

std::string NoteCheck::NotesLost(const std::string& result) {
  std::vector<NoteCounts> after;
  std::string fault, error;
  bool resultRead = CountNotes(result, &after, &fault, &error);
  if (counting_.joinable()) counting_.join();
  const std::vector<NoteCounts>& before = before_;
  if (!sourceRead_) return std::string();  // nothing there to lose
  if (!resultRead) return "the result cannot be read";
  if (!fault.empty()) return "the result is not a well-formed MIDI file: " + fault;
  std::string lost;
  int shown = 0, more = 0;
  for (std::size_t t = 0; t < before.size() || t < after.size(); ++t) {
    static const NoteCounts kNone{};
    const NoteCounts& a = t < before.size() ? before[t] : kNone;
    const NoteCounts& b = t < after.size() ? after[t] : kNone;
    for (int c = 0; c < 16; ++c) {
      if (a[c] == b[c]) continue;
      if (shown == 5) {
        ++more;
        continue;
      }
      char line[96];
      std::snprintf(line, sizeof line, "%strack %zu, channel %d: %u notes in the source, %u in the result",
                    shown ? "; " : "", t, c + 1, a[c], b[c]);
      lost += line;
      ++shown;
    }
  }
  if (more) lost += "; and " + std::to_string(more) + " more";
  return lost;
}

}  // namespace velmora
