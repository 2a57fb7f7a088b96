// What a player hears on the channels that several track chunks share,
// gathered before the passes by a walk of its own over the whole file in
// time order, and what p, delmulti and innoteoff may do there without
// changing it: the controller and pitch bend events that repeat the value
// the channel holds as heard, the values no note hears, the presses of the
// sustain pedal whose note-offs can be written at the release. Each
// track's conversion reads these facts and never changes them, so the
// tracks still convert on their own.
#ifndef VELMORA_ENGINE_HEARD_FACTS_H
#define VELMORA_ENGINE_HEARD_FACTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/rules.h"

namespace velmora {

class InStream;
struct TrackTable;

// What the facts say of one event of a shared channel, in every order a
// player may take for events of one tick:
enum class Heard : uint8_t {
  kRepeat,   // it sets the value the channel already holds: removing it changes nothing heard
  kPedalGone,  // a sustain event that changes nothing, or one of a press that p converts
  kHeld,     // a note-off that the pedal holds in a press p converts: written at `release`
  kSilent,   // a value no note hears: set while the channel is silent, set again before any note
};
// `pos` is where the event's delta time starts, from the start of its
// track's events.
struct HeardDecision {
  uint64_t tick;     // from its track's start
  uint64_t release;  // kHeld: the tick of the pedal's release
  uint32_t pos;
  int32_t press;     // kPedalGone, kHeld: the press (HeardFacts::pressTracks), -1 for none
  uint8_t channel;
  uint8_t slot;      // kRepeat, kSilent: its controller, or kPitchBendSlot
  Heard what;
};

// The bound on what the walk keeps of the shared channels while it merges
// their tracks: their notes and the events of value controllers, pitch
// bend, the sustain pedal and controller 121, 16 bytes each, 8 MB for all
// of them at most. A first walk counts them where a file could hold more:
// the channels that fit together are kept, the quietest first, and the
// others fall back to p, delmulti and innoteoff standing aside.
constexpr std::size_t kHeardEventsMax = std::size_t{1} << 19;

struct HeardFacts {
  // Per track chunk, the decisions on its events in the order they stand.
  std::vector<std::vector<HeardDecision>> decisions;
  // Per press that p converts: the tracks whose events it removes or
  // holds. It is converted only where p is on in every one of them.
  std::vector<std::vector<int>> pressTracks;
  uint16_t inTimeOrder = 0;  // shared channels decided in time order
  uint16_t fellBack = 0;     // shared channels past the bound (or in an odd file): the rules stand aside
  void Clear() {
    decisions.clear();
    pressTracks.clear();
    inTimeOrder = fellBack = 0;
  }
  const std::vector<HeardDecision>* DecisionsOf(int track) const {
    return track >= 0 && static_cast<std::size_t>(track) < decisions.size() ? &decisions[track] : nullptr;
  }
};

// Fills table->heard for a scanned file whose chunks are trusted, with
// what `rules` ask for (p, delmulti, innoteoff: nothing without them);
// leaves it empty (every shared channel falling back) for any other file.
// `bound`: the events kept at most of all shared channels; `workers`: the
// threads the walk may take. A track whose own rules turn on one of them
// later finds no facts for it and stands aside.
void GatherHeardFacts(InStream& file, TrackTable* table, RuleSet rules, int workers,
                      std::size_t bound = kHeardEventsMax);

}  // namespace velmora

#endif
