// Plays a file's merged stream into what is heard, tick by tick: notes with
// their keys and the pedal, each channel's state, the tempo and the time in
// microseconds, and the events that are not sound.
#ifndef VELMORA_VERIFY_LISTENER_H
#define VELMORA_VERIFY_LISTENER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/rules.h"
#include "verify/channel_state.h"
#include "verify/heard.h"
#include "verify/smf_reader.h"

namespace velmora::verify {

// The longest release a synthesizer gives a note after its end: 8000
// timecents, the most a SoundFont release may take (2^(8000/1200) s).
constexpr double kReleaseAllowanceUs = 101593667.0;

// Plays a file's merged stream into what is heard, tick by tick: the
// caller sets the tick, hands over its events, ends it, and takes what the
// tick brought (note-ons, note ends, changes, tempo and other events).
class Listener {
 public:
  Listener(std::vector<TrackRules> rules, RuleSet global, bool source, int division)
      : rules_(std::move(rules)), global_(global), source_(source), division_(division) {
    SetTempo(kDefaultTempo);
  }

  void StartTick(uint64_t tick) {
    now_ += static_cast<double>(tick - tick_) * usPerTick_;
    tick_ = tick;
  }

  void Event(const SmfEvent& e, std::string_view data);

  // A change is made while a note sounds when its channel sounds before its
  // tick and once all the events of the tick are done: a note that ends at
  // that tick does not hear it, and one that starts there hears it as the
  // state it starts with.
  void EndTick();

  // The notes of one channel and key still sounding end with the file, at `end`.
  void EndFile(uint64_t end, int pitch);

  // What the tick brought; the caller clears them.
  std::vector<NoteStart> noteOns_;
  std::vector<NoteEnd> noteEnds_;
  std::vector<Change> changes_;  // every change of a channel's state, in merged order
  std::vector<Change> tempo_;
  std::vector<Other> others_;
  void ClearTick();

  // Gives the note `id` of this tick, on channel and key `pitch`, the tag
  // its end is told with from now on.
  void Retag(int pitch, uint32_t id, uint32_t tag);

  // The state of a channel at the note-on whose place is `order`, in the
  // tick just ended: its state now, less the changes of the tick after it.
  std::map<uint32_t, int> StateAt(int c, uint32_t order) const;

  long notes = 0, controllers = 0, channelPressures = 0, keyPressures = 0, noteOnZero = 0;  // events seen

 private:
  const TrackRules& RulesOf(const SmfEvent& e) const {
    static const TrackRules kNone{};
    return e.track < rules_.size() ? rules_[e.track] : kNone;
  }

  static uint32_t Head(int status, int a, int b) {
    return uint32_t(status) << 16 | uint32_t(a) << 8 | uint32_t(b);
  }

  void AddOther(uint32_t head, std::string_view data, bool mayGo, int volume) {
    others_.push_back({tick_, head, std::string(data), mayGo, volume});
  }

  void ChannelEvent(const SmfEvent& e);

  void Control(const SmfEvent& e, int c, int n, int v);

  void Set(int c, uint32_t param, int value) {
    int old = state_[c].Get(param);
    if (!state_[c].Set(param, value)) return;
    // Each part stored in place: a whole built apart and copied in would
    // be read back before its parts are stored.
    Change& change = changes_.emplace_back();
    change.order = order_;
    change.param = param;
    change.value = value;
    change.old = old;
    change.channel = static_cast<uint8_t>(c);
  }

  // The data entry parameter that CC 101/100 (RPN) or 99/98 (NRPN) chose
  // last; a part never set counts as 0. None before any, or for RPN 127/127.
  bool Selected(int c, uint32_t* param) const;

  void DataEntry(int c, bool msbPart, int v);

  // CC 96/97: the parameter's 14-bit value one up or down.
  void Increment(int c, int step);

  // CC 121, as the MIDI recommended practice has it: modulation 0,
  // expression 127, the pedals up, pitch bend centred, the pressures 0 and
  // no parameter number selected for data entry.
  void ResetControllers(int c);

  // A system reset: the channel as at the start, every parameter unset
  // (each player has its own defaults), the pedal up, no parameter number
  // selected.
  void ResetChannel(int c);

  bool Sounding(int c) const { return down_[c] + held_[c] > 0; }

  // Per (channel, key): the notes with their key down, oldest first, and
  // those the pedal holds.
  struct KeyNotes {
    std::vector<uint32_t> down;
    std::size_t first = 0;  // the oldest of `down`
    std::vector<uint32_t> held;
  };

  void End(int c, uint32_t note) {
    NoteEnd& end = noteEnds_.emplace_back();
    end.id = note;
    end.tick = tick_;
    releaseFrom_[c] = now_;
  }

  // A note of the channel has ended so lately that its release may still
  // sound: a change is heard in it.
  bool InRelease(int c) const { return releaseFrom_[c] >= 0 && now_ - releaseFrom_[c] < kReleaseAllowanceUs; }

  // Microseconds a tick: through the tempo, or SMPTE frames and ticks a frame.
  void SetTempo(int usPerQuarter);

  void EndHeld(int c, KeyNotes& k);

  void NoteOn(int c, int key, int velocity);

  void NoteOff(int c, int key);

  void Pedal(int c, bool down);

  // CC 123-127: every key let go, as by note-offs.
  void ReleaseAll(int c);

  // CC 120: every note of the channel ends, the pedal's too.
  void EndAll(int c);

  const std::vector<TrackRules> rules_;  // by track
  const RuleSet global_;
  const bool source_;  // allowances are marked on the source's events
  uint64_t tick_ = 0;
  uint32_t order_ = 0;     // events so far
  uint32_t nextNote_ = 0;  // notes so far: each new note's id is kNewNote | nextNote_
  ChannelState state_[16];
  enum class Chosen : uint8_t { kNone, kRpn, kNrpn };
  Chosen chosen_[16] = {};  // the kind of parameter data entry applies to
  bool pedal_[16] = {};
  long down_[16] = {}, held_[16] = {};
  bool soundedBefore_[16] = {};  // the channel sounded before tick_
  const int division_;
  double usPerTick_ = 0;
  double now_ = 0;  // microseconds from the start to tick_
  double releaseFrom_[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // a note's last end
  std::vector<KeyNotes> keys_ = std::vector<KeyNotes>(16 * 128);
};

}  // namespace velmora::verify

#endif
