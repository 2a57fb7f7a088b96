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

// What the check finds, as data that each front end words in its user's
// language.
struct NotesFound {
  enum class Kind {
    kSame,        // every note kept (or a source with nothing to lose)
    kUnreadable,  // the result cannot be read
    kMalformed,   // the result is no well-formed MIDI file: `fault` says why
    kChanged,     // `changes` lose or add notes
  };
  struct Change {
    std::size_t track;
    int channel;  // 1 to 16
    unsigned source, result;  // notes of the track on the channel
  };
  static constexpr std::size_t kChangesKept = 5;

  Kind kind = Kind::kSame;
  std::string fault;            // kMalformed: what the reader found, in its words
  std::vector<Change> changes;  // kChanged: the first kChangesKept
  int more = 0;                 // kChanged: how many more there are
  bool empty() const { return kind == Kind::kSame; }
};

// Whether the result at `result` keeps every note of `source`.
NotesFound NotesLost(const std::string& source, const std::string& result);

// The same check in two halves, so that the source is counted on a thread
// of its own while the conversion runs: made as the conversion starts,
// asked once the result is there. Each file's track chunks are counted on
// `workers` threads at once where their lengths hold. Not `alongside`, the
// source is counted when the check is asked, on the caller's thread: where
// every core converts a file of its own, a thread more only takes a core
// from another file.
class NoteCheck {
 public:
  explicit NoteCheck(const std::string& source, int workers = 1, bool alongside = true);
  ~NoteCheck();
  NoteCheck(const NoteCheck&) = delete;
  NoteCheck& operator=(const NoteCheck&) = delete;
  // What NotesLost(source, result) finds.
  NotesFound NotesLost(const std::string& result);
  // Since NotesLost: whether the result is a file a strict reader takes,
  // and the shape of each file the count read (nullptr for one it did not).
  bool ResultWellFormed() const { return resultWellFormed_; }
  const SmfLayout* SourceLayout() const { return sourceRead_ ? &sourceLayout_ : nullptr; }
  const SmfLayout* ResultLayout() const { return resultRead_ ? &resultLayout_ : nullptr; }

 private:
  void CountSource();

  const std::string source_;
  std::vector<NoteCounts> before_;
  bool sourceRead_ = false, resultRead_ = false;
  bool resultWellFormed_ = false;
  SmfLayout sourceLayout_, resultLayout_;
  const int workers_;
  const bool alongside_;
  std::thread counting_;
};

}  // namespace velmora

#endif
