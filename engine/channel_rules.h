// Pass 1's rule decisions on channel events: every question a rule asks of
// an event, and what the event does to the rules' state, each in one small
// function here. Both loops of channel_rules.cpp call them: the event by
// event path (FilterChannelMessage) and the run over the buffers
// (FilterChannelEvents); those only read and write bytes.
#ifndef VELMORA_ENGINE_CHANNEL_RULES_H
#define VELMORA_ENGINE_CHANNEL_RULES_H

#include <cstring>

#include "engine/passes.h"

namespace velmora {

// The plans go into the run over the buffers whole: a call there costs
// more than the decisions.
#define VELMORA_PLAN inline __attribute__((always_inline))

constexpr int kResetAllController = 121;

// How the rules treat a controller.
enum ControllerClass : unsigned char {
  kValueRules,       // delmulti and innoteoff
  kCopied,           // bank select, data increment and decrement (each one counts), 102 and up
  kPedal,            // the sustain pedal: p
  kParameterNumber,  // 98 to 101: the next data entry is never a repeat
  kDataEntry,        // 6 and 38: delmulti while a parameter number is set
  kSourceMarker,     // 79, which pass 2 drops as a marker: the value rules, event by event
  kResetAll,         // 121, Reset All Controllers: copied, the rules' state follows it
};

struct ControllerTable {
  unsigned char of[kControllers];
  constexpr ControllerTable() : of() {
    for (int nn = 0; nn < kControllers; ++nn) {
      of[nn] = nn == kResetAllController ? kResetAll
               : nn == 0 || nn == 32 || nn == 96 || nn == 97 || nn >= 102 ? kCopied
               : nn == 64                                               ? kPedal
               : nn >= 98                                               ? kParameterNumber
               : nn == 6 || nn == 38                                    ? kDataEntry
               : nn == kMarkerController                                ? kSourceMarker
                                                                        : kValueRules;
    }
  }
};
inline constexpr ControllerTable kControllerClass;

// The status byte goes out where the source has one, and where running
// status would not carry: the event before asked for it (a marker or a
// rewrite), or was no channel event, or the status is no channel status.
inline bool Passes::ResendsStatus() const {
  return resendStatus_ == 0 || !afterChannelEvent_;
}
inline unsigned Passes::FilterWritesStatus(unsigned withStatus, bool resend, unsigned status) {
  return withStatus | static_cast<unsigned>(resend) | static_cast<unsigned>(status >= 0xF0);
}

inline bool Passes::PedalDown(int c) const {
  return lastValue_[c][64] >= 64 && lastValue_[c][64] < 0x80;
}
// No key sounds and the pedal is up.
inline bool Passes::Silent(int c) const {
  return noteBalance_[c] == -1 && !PedalDown(c);
}

// p: the pedal is down and holds this note-off back, with room in the
// table, in a press that is converted.
inline bool Passes::PedalHolds(int c) const {
  return channelRules_[c][Rule::kP] && !pressKept_[c] && heldCount_[c] >= 0 && heldCount_[c] < kMaxHeldNotes;
}
// p: the held note-offs fill the table: the press stays as it is.
inline bool Passes::PedalMustStay(int c) const {
  return channelRules_[c][Rule::kP] && heldCount_[c] >= kMaxHeldNotes;
}
// p: the pedal goes up with more to write than its marker: held note-offs.
inline bool Passes::PedalLetsGo(int c) const {
  return heldCount_[c] > 0;
}
// p: a key struck again in a press that is converted, while the pedal
// holds a note-off of it or it is still down: a synthesizer keeps the
// voice the pedal holds, where without the pedal the new strike would end
// it.
inline bool Passes::StrikesHeldKey(int c, unsigned kk) const {
  return channelRules_[c][Rule::kP] &&
         (((heldKeys_[c][kk >> 6] >> (kk & 63)) & 1) ||
          (heldCount_[c] >= 0 && !pressKept_[c] && soundingKeys_[c][kk] > 0));
}
// Controllers 1 to 31 have a fine part, 32 above: a receiver that gets the
// coarse part sets the fine part to 0. Where the channel has sent the fine
// part, a coarse value sent again resets it and is no repeat. (Data entry,
// 6 and 38, goes by the parameter numbers.)
constexpr int kFinePart = 32;
inline bool IsCoarsePart(unsigned nn) { return nn >= 1 && nn <= 31 && nn != 6; }
inline bool Passes::FinePartInUse(int c, unsigned nn) const {
  return IsCoarsePart(nn) && lastValue_[c][nn + kFinePart] != 0xFF;
}
// delmulti: the controller's value, or pitch bend's, as it stands.
// On a shared channel, the heard facts tell (heardSlot_).
inline bool Passes::RepeatsValue(int c, unsigned nn, unsigned vv) const {
  return (channelRules_[c][Rule::kDelmulti] && vv == lastValue_[c][nn] && !FinePartInUse(c, nn)) ||
         heardSlot_ == (c << 8 | static_cast<int>(nn));
}
inline bool Passes::RepeatsBend(int c, unsigned ll, unsigned mm) const {
  return (channelRules_[c][Rule::kDelmulti] && ll == lastValue_[c][128] && mm == lastValue_[c][129]) ||
         heardSlot_ == (c << 8 | kPitchBendSlot);
}
inline bool Passes::RepeatsDataEntry(int c, unsigned nn, unsigned vv) const {
  return RepeatsValue(c, nn, vv) && nrpnMsb_[c] != 0xFF && nrpnLsb_[c] != 0xFF;
}
// innoteoff: the longest release a synthesizer gives a note after its
// note-off (or the pedal's release): 8000 timecents, the most a SoundFont
// release may take (2^(8000/1200) s); a change within it is heard in the
// note's tail.
constexpr double kReleaseAllowanceUs = 101593667.0;

// innoteoff: no release of a note of the channel can still sound.
inline bool Passes::ReleaseOver(int c) const {
  return lastSoundTick_[c] == ~uint64_t{0} ||
         table_.TimeOf(trackTick_) - table_.TimeOf(lastSoundTick_[c]) >= kReleaseAllowanceUs;
}
// innoteoff: a value that comes while the channel is silent, past every
// release, waits for a note.
inline bool Passes::HoldsBack(int c) const {
  return channelRules_[c][Rule::kInnoteoff] && Silent(c) && ReleaseOver(c);
}
// A note ended or the pedal went up: a release begins.
inline void Passes::SoundEnds(int c) {
  lastSoundTick_[c] = trackTick_;
}
// innoteoff: a note-on ends a silence over which values wait.
inline bool Passes::RestoresHeldBack(int c) const {
  return channelRules_[c][Rule::kInnoteoff] && noteBalance_[c] == -1 &&
         (deferredSet_[c][0] | deferredSet_[c][1] | deferredSet_[c][2]) != 0;
}

// The keys down are counted for innoteoff (its silence) and p (a key
// struck again while it sounds).
inline void Passes::NoteStarts(int c, unsigned kk) {
  if (!channelRules_[c][Rule::kInnoteoff] && !channelRules_[c][Rule::kP]) return;
  ++soundingKeys_[c][kk];
  if (channelRules_[c][Rule::kInnoteoff]) ++noteBalance_[c];
}
inline void Passes::NoteEnds(int c, unsigned kk) {
  if ((!channelRules_[c][Rule::kInnoteoff] && !channelRules_[c][Rule::kP]) || soundingKeys_[c][kk] <= 0) return;
  --soundingKeys_[c][kk];
  if (!channelRules_[c][Rule::kInnoteoff]) return;
  SoundEnds(c);
  --noteBalance_[c];
}
inline void Passes::HoldNoteOff(int c, unsigned kk) {
  int held = ++heldCount_[c];
  heldNotes_[c][held] = static_cast<uint8_t>(kk);
  heldKeys_[c][kk >> 6] |= uint64_t{1} << (kk & 63);
}
// outPos: where the marker stands in the output; bare: the event came
// without its status byte (running status).
inline void Passes::HoldBackAt(int c, int slot, int64_t outPos, bool bare) {
  const uint64_t bit = uint64_t{1} << (slot & 63);
  deferredPos_[c][slot] = outPos;
  deferredSet_[c][slot >> 6] |= bit;
  deferredBare_[c][slot >> 6] = bare ? deferredBare_[c][slot >> 6] | bit : deferredBare_[c][slot >> 6] & ~bit;
}
inline void Passes::PressPedal(int c) {
  if (heldCount_[c] == -1) heldCount_[c] = 0;
}
inline void Passes::LiftPedal(int c) {
  heldCount_[c] = -1;
  heldKeys_[c][0] = heldKeys_[c][1] = 0;
  pressKept_[c] = false;
  pressMarkers_[c].clear();
}
// A new parameter number: the next data entry is never a repeat.
inline void Passes::NewParameterNumber(int c, unsigned nn, unsigned vv) {
  lastValue_[c][6] = lastValue_[c][38] = 0xFF;
  nrpnSet_ |= static_cast<uint16_t>(1u << c);
  if (nn >= 100) {
    nrpnMsb_[c] = nrpnLsb_[c] = 0xFF;
  } else if (nn == 99) {
    nrpnMsb_[c] = static_cast<uint8_t>(vv);
  } else {
    nrpnLsb_[c] = static_cast<uint8_t>(vv);
  }
}

// A system reset: the values the rules know of the channel are forgotten;
// a value after it is a repeat only of one set after it. The pedal is up
// (the caller has written the note-offs it held), no parameter number is
// selected, and the values held back for a note are not restored: the
// reset sets every one of them.
inline void Passes::ResetChannel(int c) {
  if (PedalDown(c)) SoundEnds(c);
  std::memset(lastValue_[c], 0xFF, sizeof lastValue_[c]);
  lastValue_[c][64] = 0;
  nrpnMsb_[c] = nrpnLsb_[c] = 0xFF;
  for (int word = 0; word < 3; ++word) {
    for (uint64_t bits = deferredSet_[c][word]; bits; bits &= bits - 1)
      deferredPos_[c][word * 64 + __builtin_ctzll(bits)] = -1;
    deferredSet_[c][word] = 0;
  }
  LiftPedal(c);
}

// What controller 121 leaves as it was: volume and pan (bank select and
// program, which it leaves too, the rules copy anyway). Every other value
// is forgotten, as players reset more or fewer of them.
constexpr uint64_t kKeptByResetAll = uint64_t{1} << 7 | uint64_t{1} << 10;
// What it sets on every player: modulation, the pedals 65-67 and pitch
// bend (expression below). A value held back for one of them is not
// restored.
constexpr uint64_t kSetByResetAll[3] = {uint64_t{1} << 1 | uint64_t{1} << 11,
                                        uint64_t{7} << (65 - 64), uint64_t{1} << (kPitchBendSlot - 128)};

// Controller 121, once the note-offs the pedal held are written and the
// values held back, but for volume and pan, are restored or dropped
// (HoldsBackOverReset is false): as a system reset, but volume and pan
// keep their values and a value held back for them.
inline void Passes::ResetAllControllers(int c) {
  const uint8_t volume = lastValue_[c][7], pan = lastValue_[c][10];
  const uint64_t kept = deferredSet_[c][0] & kKeptByResetAll;
  const int64_t volumeAt = deferredPos_[c][7], panAt = deferredPos_[c][10];
  ResetChannel(c);
  lastValue_[c][7] = volume;
  lastValue_[c][10] = pan;
  deferredSet_[c][0] = kept;
  deferredPos_[c][7] = volumeAt;
  deferredPos_[c][10] = panAt;
}
// innoteoff: values held back that controller 121 neither keeps nor sets.
inline bool Passes::HoldsBackOverReset(int c) const {
  return ((deferredSet_[c][0] & ~kKeptByResetAll) | deferredSet_[c][1] | deferredSet_[c][2]) != 0;
}

// Moves the track's time on by an event's delta time: true when a system
// reset of the file stands at or before the event.
inline bool Passes::ReachesSystemReset(uint32_t delta) {
  trackTick_ += delta;
  return trackTick_ >= nextResetTick_;
}

VELMORA_PLAN Passes::ChannelPlan Passes::PlanValue(int c, int slot, bool repeat) {
  if (repeat) return {ChannelAct::kMarker, Saving::kDelmulti};
  if (heardSlot_ == (kSilentSlot | c << 8 | slot)) return {ChannelAct::kMarker, Saving::kInnoteoff};  // shared channel
  if (HoldsBack(c)) return {ChannelAct::kHoldBack, Saving::kInnoteoff, slot};
  return {ChannelAct::kCopy, Saving::kRunningStatus};
}

// A note-off, or a note-on with velocity 0 (asNoteOn false: it is one already).
VELMORA_PLAN Passes::ChannelPlan Passes::PlanNoteOff(int c, unsigned kk, bool asNoteOn) {
  // On a shared channel, a note-off a converted press holds (heard facts).
  if (heardSlot_ == (kHeldSlot | c << 8)) {
    HoldUntilRelease(c, kk);
    return {ChannelAct::kMarker, Saving::kP};
  }
  if (PedalMustStay(c)) return {ChannelAct::kOwn, Saving::kP};
  ChannelPlan plan = asNoteOn ? ChannelPlan{ChannelAct::kNoteOnZero, Saving::kDelnoteoff}
                              : ChannelPlan{ChannelAct::kCopy, Saving::kRunningStatus};
  if (PedalHolds(c)) {
    HoldNoteOff(c, kk);
    plan = {ChannelAct::kPressMarker, Saving::kP};
  }
  NoteEnds(c, kk);
  return plan;
}

VELMORA_PLAN Passes::ChannelPlan Passes::PlanNoteOn(int c, unsigned kk) {
  if (StrikesHeldKey(c, kk) || RestoresHeldBack(c)) return {ChannelAct::kOwn, Saving::kP};
  NoteStarts(c, kk);
  return {ChannelAct::kCopy, Saving::kRunningStatus};
}

VELMORA_PLAN Passes::ChannelPlan Passes::PlanPedal(int c, unsigned vv) {
  if (heardSlot_ == (c << 8 | 64)) return {ChannelAct::kMarker, Saving::kP};  // on a shared channel
  if (!channelRules_[c][Rule::kP]) return {ChannelAct::kCopy, Saving::kRunningStatus};
  if (pressKept_[c]) {
    if (vv < 64) LiftPedal(c);
    return {ChannelAct::kCopy, Saving::kRunningStatus};
  }
  if (vv < 64) {
    if (PedalLetsGo(c)) return {ChannelAct::kOwn, Saving::kP};
    LiftPedal(c);
    return {ChannelAct::kMarker, Saving::kP};
  }
  PressPedal(c);
  return {ChannelAct::kPressMarker, Saving::kP};
}

VELMORA_PLAN Passes::ChannelPlan Passes::PlanController(int c, unsigned nn, unsigned vv) {
  ChannelPlan plan = {ChannelAct::kCopy, Saving::kRunningStatus};
  switch (kControllerClass.of[nn]) {
    case kValueRules:
      plan = PlanValue(c, static_cast<int>(nn), RepeatsValue(c, nn, vv));
      if (FinePartInUse(c, nn)) lastValue_[c][nn + kFinePart] = 0;
      break;
    case kPedal:
      plan = PlanPedal(c, vv);
      if (plan.act == ChannelAct::kOwn) return plan;
      if (vv < 64 && PedalDown(c)) SoundEnds(c);
      break;
    case kParameterNumber:
      NewParameterNumber(c, nn, vv);
      break;
    case kDataEntry:
      if (RepeatsDataEntry(c, nn, vv)) plan = {ChannelAct::kMarker, Saving::kDelmulti};
      break;
    case kSourceMarker:
      return {ChannelAct::kOwn, Saving::kController79};
    case kResetAll:
      // It lifts the pedal: what the pedal holds is written with it.
      if (PedalLetsGo(c) || HoldsBackOverReset(c)) return {ChannelAct::kOwn, Saving::kP};
      ResetAllControllers(c);
      break;
    default:
      break;
  }
  lastValue_[c][nn] = static_cast<uint8_t>(vv);
  return plan;
}

VELMORA_PLAN Passes::ChannelPlan Passes::PlanChannelEvent(unsigned status, unsigned d1, unsigned d2) {
  const int c = static_cast<int>(status & 0x0F);
  switch (status & 0xF0) {
    case 0x80:
      return PlanNoteOff(c, d1, channelRules_[c][Rule::kDelnoteoff]);
    case 0x90:
      return d2 == 0 ? PlanNoteOff(c, d1, false) : PlanNoteOn(c, d1);
    case 0xA0:
      if (channelRules_[c][Rule::kDelkp]) return {ChannelAct::kMarker, Saving::kDelkp};
      return {ChannelAct::kCopy, Saving::kRunningStatus};
    case 0xB0:
      return PlanController(c, d1, d2);
    case 0xC0:
      return {ChannelAct::kCopy, Saving::kRunningStatus};
    case 0xD0:
      if (channelRules_[c][Rule::kDelcp]) return {ChannelAct::kMarker, Saving::kDelcp};
      return {ChannelAct::kCopy, Saving::kRunningStatus};
    default: {
      ChannelPlan plan = PlanValue(c, kPitchBendSlot, RepeatsBend(c, d1, d2));
      lastValue_[c][128] = static_cast<uint8_t>(d1);
      lastValue_[c][129] = static_cast<uint8_t>(d2);
      return plan;
    }
  }
}

#undef VELMORA_PLAN

}  // namespace velmora

#endif
