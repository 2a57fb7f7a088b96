// The invariants that a conversion must keep whatever its input, checked by
// the project's independent reader (verify/smf_reader, not the engine's):
// shared by the fuzz target and by the regression test that replays what
// the fuzzer found.
#ifndef VELMORA_TESTS_FUZZ_SMF_CHECK_H
#define VELMORA_TESTS_FUZZ_SMF_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "verify/smf_reader.h"

namespace velmora::fuzz {

enum class Rules {
  kAll,         // every rule on, MacBinary header left out
  kNone,        // every rule off, MacBinary header kept in pass 1
  kAllKeepMac,  // every rule on but the MacBinary header kept
};

// The stream buffers of a check in memory.
struct Buffers {
  // Of the conversion checked. 0: one buffer that holds the whole input
  // and, as a rule, what the passes make of it, as the product's 64 KiB
  // buffers do for files of the fuzzer's sizes.
  std::size_t window = 0;
  // When not 0, the passes run once more event by event through buffers of
  // this size, and must give the same bytes.
  std::size_t slowWindow = 0;
};

// A file as the checks see it through verify/smf_reader: how each track
// ends and, when asked, the events that a conversion with no rules keeps.
class TrackList : public SmfSink {
 public:
  struct Track {
    std::size_t begin = 0, end = 0;  // its kept events in events
    SmfEnding ending = SmfEnding::kEndOfTrack;
    uint64_t endTime = 0;  // of its end-of-track event, or else of its last whole event
  };

  // Reads `bytes` afresh; false when the reader takes them for no SMF.
  bool Read(std::string_view bytes, bool keepEvents);
  std::string_view DataOf(const SmfEvent& e) const { return std::string_view(data).substr(e.data, e.length); }

  void Event(const SmfEvent& e, std::string_view data) override;
  void TrackEnd(SmfEnding ending, uint64_t endTime) override;

  SmfHeader header;
  std::string fault;  // the first thing a strict reader would not take
  std::vector<Track> tracks;
  std::vector<SmfEvent> events;  // kept events only, track after track
  std::string data;              // of the kept meta and exclusive events
  int controller79 = -1;         // the first track holding a controller 79 (pass 1's marker)

 private:
  bool keepEvents_ = false;
};

// What the scan and both passes made of one input.
struct Run {
  PassResult pass1 = kPassOk;  // the passes' results (engine/engine.h)
  PassResult pass2 = kPassOk;
  std::vector<uint8_t> mid;
  std::vector<uint8_t> fin;
  int scanned = 0;   // the tracks the scan listed
  int reported = 0;  // the tracks pass 2 reported in order; -1 when out of order
};

// Runs the scan and both passes on an input as the job does and checks the
// outcome: each check returns "" when every invariant holds, otherwise what
// broke. What it reads is kept from one check to the next, so that a
// checker run over many inputs allocates little once warm.
class Checker {
 public:
  // In memory, through buffers as `buffers` say.
  std::string CheckConversion(const uint8_t* data, std::size_t size, Rules rules, const Buffers& buffers);
  // On files in the folder `dir` (which must exist), as in the product,
  // the event-by-event run included.
  std::string CheckConversion(const std::vector<uint8_t>& input, Rules rules, const std::string& dir);
  // What the fuzzer runs per input, in memory: one rule set and the
  // buffers, chosen by bytes of the input.
  std::string CheckInput(const uint8_t* data, std::size_t size);
  // Checks what `run` made of `input` with `rules`, and when given, that
  // the passes on their event-by-event loops made the same (`slow`).
  std::string CheckRun(std::string_view input, Rules rules, const Run& run, const Run* slow = nullptr);

 private:
  Run run_, slow_;
  TrackList source_, final_;
};

}  // namespace velmora::fuzz

#endif
