// The check the conversion job makes before it places a result: every track
// keeps the notes of each channel, and the result is a file that any reader
// takes. One walk of each file through a small buffer, counting; nothing of
// the engine is used, so that a fault in its reading shows here.
#ifndef VELMORA_VERIFY_NOTE_COUNT_H
#define VELMORA_VERIFY_NOTE_COUNT_H

#include <string>
#include <thread>
#include <vector>

#include "verify/smf_reader.h"

namespace velmora {

// Empty when the result at `result` keeps every note of `source`; otherwise
// what it loses or adds ("track 2, channel 10: 120 notes in the source, 117 in the result"),
// or why no reader would take it.
std::string NotesLost(const std::string& source, const std::string& result);

// The same check in two halves, so that the source is counted on a thread
// of its own while the conversion runs: made as the conversion starts,
// asked once the result is there.
class NoteCheck {
 public:
  explicit NoteCheck(const std::string& source);
  ~NoteCheck();
  NoteCheck(const NoteCheck&) = delete;
  NoteCheck& operator=(const NoteCheck&) = delete;
  // What NotesLost(source, result) says.
  std::string NotesLost(const std::string& result);

 private:
  std::vector<NoteCounts> before_;
  bool sourceRead_ = false;
  std::thread counting_;
};

}  // namespace velmora

#endif
