// The differences a comparison shows: the first ones in time order, each
// worded only when it is among them.
#ifndef VELMORA_VERIFY_FIRST_DIFFERENCES_H
#define VELMORA_VERIFY_FIRST_DIFFERENCES_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "verify/verify.h"

namespace velmora::verify {

constexpr std::size_t kShown = 20;  // differences spelt out

// The kinds of difference, in the order the report takes those of one place.
enum Category { kLost, kAdded, kMoved, kSpans, kStates, kChanges, kTempo, kOthers, kFiles };

// The first differences in time order (tick, channel, key): only so many
// are kept, and a difference is worded only when it is kept.
class FirstDifferences {
 public:
  template <typename Fill>
  void Add(uint64_t tick, int channel, int key, Category category, Fill fill) {
    Entry e{tick, channel, key, category, seq_++, {}};
    if (kept_.size() == kShown && !Before(e, kept_.back())) return;
    e.d.tick = tick;
    e.d.channel = channel;
    e.d.key = key;
    fill(&e.d);
    kept_.insert(std::upper_bound(kept_.begin(), kept_.end(), e, Before), std::move(e));
    if (kept_.size() > kShown) kept_.pop_back();
  }
  std::vector<VerifyDifference> Take() {
    std::vector<VerifyDifference> out;
    for (Entry& e : kept_) out.push_back(std::move(e.d));
    return out;
  }

 private:
  struct Entry {
    uint64_t tick;
    int channel, key;
    Category category;
    uint64_t seq;
    VerifyDifference d;
  };
  static bool Before(const Entry& x, const Entry& y) {
    return std::tie(x.tick, x.channel, x.key, x.category, x.seq) <
           std::tie(y.tick, y.channel, y.key, y.category, y.seq);
  }
  std::vector<Entry> kept_;
  uint64_t seq_ = 0;
};

}  // namespace velmora::verify

#endif
