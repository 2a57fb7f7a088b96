// What each rule saved, counted while the passes run. Every byte the
// passes read or write is booked to one line, so the lines add up to the
// source size minus the final size.
#ifndef VELMORA_ENGINE_SAVINGS_H
#define VELMORA_ENGINE_SAVINGS_H

#include <cstdint>

#include "engine/rules.h"

namespace velmora {

// The rules first, in the order of Rule.
enum class Saving {
  kDelcp,
  kDelkp,
  kP,
  kDelmulti,
  kInnoteoff,
  kDeltext,
  kUseuex,
  kDelnoteoff,
  kMac,
  kRunningStatus,  // status bytes left out (or written again after a marker)
  kMergedDelta,    // delta times folded together; may be negative
  kController79,   // controller 79 events of the source, which never stay
  kMarker,         // deletion markers: written by pass 1, dropped by pass 2; nets to 0
  kStray,          // data bytes with no status to belong to, before a track's first channel event
  kOther,          // repairs of a damaged file (cut-off tracks, stray bytes)
  kCount
};

static_assert(static_cast<int>(Saving::kMac) == static_cast<int>(Rule::kMac) && kRuleCount == 9,
              "a rule's saving bears the rule's number");
constexpr Saving SavingOf(Rule rule) { return static_cast<Saving>(rule); }

struct Savings {
  int64_t bytes[static_cast<int>(Saving::kCount)] = {};
  // Of the delmulti line: the repeats decided in time order across the
  // tracks of shared channels (no line of its own; Total leaves it out).
  int64_t inTimeOrder = 0;

  int64_t& operator[](Saving s) { return bytes[static_cast<int>(s)]; }
  int64_t operator[](Saving s) const { return bytes[static_cast<int>(s)]; }
  int64_t Total() const {
    int64_t sum = 0;
    for (int64_t b : bytes) sum += b;
    return sum;
  }
};

}  // namespace velmora

#endif
