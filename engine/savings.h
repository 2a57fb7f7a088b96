// What each rule saved, counted while the passes run. Every byte the
// passes read or write is booked to one line, so the lines add up to the
// source size minus the final size.
#ifndef VELMORA_ENGINE_SAVINGS_H
#define VELMORA_ENGINE_SAVINGS_H

#include <cstdint>

namespace velmora {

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

struct Savings {
  int64_t bytes[static_cast<int>(Saving::kCount)] = {};

  int64_t& operator[](Saving s) { return bytes[static_cast<int>(s)]; }
  int64_t operator[](Saving s) const { return bytes[static_cast<int>(s)]; }
  int64_t Total() const {
    int64_t sum = 0;
    for (int64_t b : bytes) sum += b;
    return sum;
  }
};

// The line's name: the INI key of a rule, or a short description.
const char* SavingName(Saving s);

}  // namespace velmora

#endif
