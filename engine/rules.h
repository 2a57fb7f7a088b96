// The rules a conversion applies, each on or off: six that act on the
// channel messages of a track (set per track) and three that act on the
// whole file.
#ifndef VELMORA_ENGINE_RULES_H
#define VELMORA_ENGINE_RULES_H

#include <cstdint>

namespace velmora {

// In the order of the savings report.
enum class Rule : uint8_t {
  kDelcp,       // delete channel pressure
  kDelkp,       // delete polyphonic key pressure
  kP,           // sustain pedal into delayed note-offs
  kDelmulti,    // delete repeats of the same value
  kInnoteoff,   // hold back controllers while no note sounds
  kDeltext,     // delete text meta events
  kUseuex,      // GS/XG master volume as Universal SysEx
  kDelnoteoff,  // note-off written as note-on with velocity 0
  kMac,         // leave out a MacBinary header
};
constexpr int kRuleCount = 9;

class RuleSet {
 public:
  constexpr RuleSet() = default;
  static constexpr RuleSet All() { return RuleSet((1u << kRuleCount) - 1); }
  // The six rules that each track has of its own, all on.
  static constexpr RuleSet AllTrackRules() {
    return RuleSet(Bit(Rule::kDelcp) | Bit(Rule::kDelkp) | Bit(Rule::kP) | Bit(Rule::kDelmulti) |
                   Bit(Rule::kInnoteoff) | Bit(Rule::kDelnoteoff));
  }

  constexpr bool operator[](Rule rule) const { return (bits_ & Bit(rule)) != 0; }
  constexpr RuleSet With(Rule rule, bool on = true) const {
    return RuleSet(on ? bits_ | Bit(rule) : bits_ & ~Bit(rule));
  }
  void Set(Rule rule, bool on) { *this = With(rule, on); }
  // These rules' track rules only.
  constexpr RuleSet TrackRules() const { return RuleSet(bits_ & AllTrackRules().bits_); }
  constexpr bool operator==(RuleSet o) const { return bits_ == o.bits_; }
  constexpr bool operator!=(RuleSet o) const { return bits_ != o.bits_; }

 private:
  constexpr explicit RuleSet(unsigned bits) : bits_(static_cast<uint16_t>(bits)) {}
  static constexpr unsigned Bit(Rule rule) { return 1u << static_cast<unsigned>(rule); }
  uint16_t bits_ = 0;
};

}  // namespace velmora

#endif
