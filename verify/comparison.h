// Two files heard at once, compared tick by tick: the notes paired at their
// starts and followed to their ends, the changes while a channel sounds, the
// tempo map, the events that are not sound, and at the end the header and
// each track's end.
#ifndef VELMORA_VERIFY_COMPARISON_H
#define VELMORA_VERIFY_COMPARISON_H

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "verify/first_differences.h"
#include "verify/heard.h"
#include "verify/listener.h"
#include "verify/smf_reader.h"
#include "verify/verify.h"

namespace velmora::verify {

constexpr uint64_t kOpen = ~uint64_t{0};  // the end of a note still sounding

// The values in effect of one file's parameters, per channel.
class Effects {
 public:
  explicit Effects(int initial) : initial_(initial), plain_(16 * kPlain, initial) {}
  int& Of(int channel, uint32_t param) {
    if (param < kPlain) return plain_[channel * kPlain + param];
    return params_.try_emplace({channel, param}, initial_).first->second;
  }

 private:
  int initial_;
  std::vector<int> plain_;
  std::map<std::pair<int, uint32_t>, int> params_;
};

// Two files heard at once, compared tick by tick.
class Comparison {
 public:
  Comparison(VerifyCounts* counts) : c_(counts) {}

  // Both files have heard the events of `tick`.
  void Tick(uint64_t tick, Listener& src, Listener& res);

  // Both files have ended: the notes never paired are lost or added.
  void Finish();

  // The header, and each track's end.
  void CompareFiles(const SmfMergedWalk& s, const SmfMergedWalk& r);

  std::vector<VerifyDifference> Differences() { return first_.Take(); }

 private:
  // A note of one file with no partner at its start, waiting for one of the
  // other file on its key: a lost and an added note of one key make a
  // moved note. Each key keeps the first few in full and counts the rest,
  // which come later than those and so are never among the first shown.
  struct Unpaired {
    uint64_t tick;
    uint8_t velocity;
  };
  struct Pool {
    std::vector<Unpaired> lost, added;  // at most kShown each, the oldest first; an empty one allocates nothing
    long lostMore = 0, addedMore = 0;
  };
  // A note of the source and its partner in the result, until both end;
  // both are tagged with its slot.
  struct Pair {
    uint64_t start;
    uint8_t channel, key;
    uint64_t srcEnd = kOpen, resEnd = kOpen;
  };

  // Notes are paired by channel, key and velocity at their tick, in order.
  void CompareNoteOns(uint64_t tick, Listener& src, Listener& res);

  // A note of the source and one of the result that start alike.
  void Paired(uint64_t tick, const NoteStart& x, const NoteStart& y, Listener& src, Listener& res);

  void Unpair(uint64_t tick, const NoteStart& n, bool lost);

  void StateDiffers(uint64_t tick, const NoteStart& x, const NoteStart& y, const Listener& src, const Listener& res);

  void Ended(const NoteEnd& end, bool source);

  // Two normalised change lists of one tick, change by change.
  void CompareChanges(uint64_t tick, const std::vector<Change>& s, const std::vector<Change>& r, bool tempo,
                      long* count);

  void SayOther(const Other& o, bool missing);

  // The exclusive, meta and sustain events of one tick as multisets. Of
  // equal events of the source, those that may go are taken as gone first.
  void CompareOthers(std::vector<Other>& s, std::vector<Other>& r);
  // The master volume messages the source lacks (`gone`) against the
  // Universal ones the result has more (`added`): rewritten under useuex.
  void Rewritten(const std::vector<Other>& s, const std::vector<Other>& r, std::vector<uint32_t>* gone,
                 std::vector<uint32_t>* added);

  VerifyCounts* c_;
  FirstDifferences first_;
  std::vector<Pool> pools_ = std::vector<Pool>(16 * 128);  // by channel * 128 + key
  std::vector<Pair> pairs_;                                // by slot
  std::vector<uint32_t> free_;                             // slots of pairs_ free again
  Effects srcEffects_{kUnset}, resEffects_{kUnset}, srcTempo_{kDefaultTempo}, resTempo_{kDefaultTempo};
  // Room for each tick's sorts and changes, kept from tick to tick.
  std::vector<uint64_t> sourceOrder_, resultOrder_;
  std::vector<Change> sourceChanges_, resultChanges_;
};

}  // namespace velmora::verify

#endif
