// A channel's state as a player keeps it: every parameter's value, and a
// hash of them all, so that two note-ons are told to start alike at a glance.
#ifndef VELMORA_VERIFY_CHANNEL_STATE_H
#define VELMORA_VERIFY_CHANNEL_STATE_H

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "verify/heard.h"

namespace velmora::verify {

inline uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A parameter's share of the state's hash; an unset one has none.
inline uint64_t Share(uint32_t param, int value) {
  return value == kUnset ? 0 : Mix(uint64_t{param} << 16 | static_cast<uint32_t>(value));
}

// A channel's controllers, pitch bend, program, pressures and data entry
// parameters, with a hash of them all kept as they change.
class ChannelState {
 public:
  ChannelState() { std::fill(plain_, plain_ + kPlain, kUnset); }

  int Get(uint32_t param) const {
    if (param < kPlain) return plain_[param];
    for (const auto& entry : parameters_)
      if (entry.first == param) return entry.second;
    return kUnset;
  }
  // False when `param` had that value already.
  bool Set(uint32_t param, int value) {
    int* slot = Slot(param);
    if (*slot == value) return false;
    hash ^= Share(param, *slot) ^ Share(param, value);
    *slot = value;
    return true;
  }

  // The parameters that have a value.
  std::vector<uint32_t> SetParams() const {
    std::vector<uint32_t> out;
    for (uint32_t param = 0; param < kPlain; ++param)
      if (plain_[param] != kUnset) out.push_back(param);
    for (const auto& entry : parameters_)
      if (entry.second != kUnset) out.push_back(entry.first);
    return out;
  }

  uint64_t hash = 0;

 private:
  int* Slot(uint32_t param) {
    if (param < kPlain) return &plain_[param];
    for (auto& entry : parameters_)
      if (entry.first == param) return &entry.second;
    parameters_.emplace_back(param, kUnset);
    return &parameters_.back().second;
  }

  int plain_[kPlain];
  std::vector<std::pair<uint32_t, int>> parameters_;  // few per file
};

}  // namespace velmora::verify

#endif
