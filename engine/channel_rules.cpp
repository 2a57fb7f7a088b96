// Pass 1 on channel messages, with the rules' decisions of channel_rules.h:
// event by event (FilterChannelMessage), and for runs of channel events
// taken straight from the buffers (FilterChannelEvents), which only reads
// and writes bytes. On entry to FilterChannelMessage the event's delta time
// has been copied, its status byte written if statusWritten_ is 1, and its
// first data byte read; it writes the rest: a copy, a marker or a rewrite.
#include "engine/channel_rules.h"

#include <algorithm>

#include "engine/event_window.h"

namespace velmora {

void Passes::SetChannelRules() {
  for (int c = 0; c < kChannels; ++c) {
    RuleSet& r = channelRules_[c];
    r = trackRules_;
    if ((table_.sharedChannels >> c) & 1)
      r = r.With(Rule::kP, false).With(Rule::kDelmulti, false).With(Rule::kInnoteoff, false);
  }
  timed_ = false;
  for (int c = 0; c < kChannels; ++c) timed_ = timed_ || channelRules_[c][Rule::kInnoteoff];
}

// A reset of a lower track acts before this track's events of its tick,
// one of a higher track after them: a player's order for the events of one
// tick. This track's own act where they stand (FilterSysEx).
void Passes::StartTrackClock() {
  trackTick_ = 0;
  nextReset_ = 0;
  resetsAhead_.clear();
  for (const SystemReset& r : table_.systemResets) {
    const bool higher = r.track > trackIndex_;
    if (r.track != trackIndex_) resetsAhead_.push_back({r.tick + higher, r.tick, higher});
  }
  std::sort(resetsAhead_.begin(), resetsAhead_.end(), [](const ResetAhead& x, const ResetAhead& y) {
    return x.from != y.from ? x.from < y.from : x.tick < y.tick;
  });
  nextResetTick_ = resetsAhead_.empty() ? ~uint64_t{0} : resetsAhead_[0].from;
  StartHeardDecisions();
}

// delmulti and p on the shared channels: the track's heard decisions, in
// order.
void Passes::StartHeardDecisions() {
  heardDecisions_ = table_.heard.DecisionsOf(trackIndex_);
  nextHeard_ = 0;
  heardSlot_ = -1;
  nextHeardPos_ = heardDecisions_ && !heardDecisions_->empty() ? (*heardDecisions_)[0].pos : INT64_MAX;
  heardHolds_.clear();
  nextReleaseTick_ = ~uint64_t{0};
  // A track that holds note-offs for a release counts its time throughout.
  if (heardDecisions_) {
    for (const HeardDecision& d : *heardDecisions_) timed_ = timed_ || d.what == Heard::kHeld;
  }
}

// A press is converted where p is on in every track it touches.
bool Passes::PressConverted(int press) const {
  for (int track : table_.heard.pressTracks[press])
    if (!table_.RulesOf(track, rules_)[Rule::kP]) return false;
  return true;
}

// The event whose delta time starts `pos` bytes into the track's events,
// at or past the next heard decision: whether it is that one, and whether
// its rule is on.
void Passes::TakeHeardDecision(int64_t pos) {
  const std::vector<HeardDecision>& decisions = *heardDecisions_;
  while (nextHeard_ < decisions.size() && decisions[nextHeard_].pos < pos) ++nextHeard_;
  if (nextHeard_ < decisions.size() && decisions[nextHeard_].pos == pos) {
    const HeardDecision& d = decisions[nextHeard_];
    switch (d.what) {
      case Heard::kRepeat:
        if (trackRules_[Rule::kDelmulti]) heardSlot_ = d.channel << 8 | d.slot;
        break;
      case Heard::kPedalGone:
        if (d.press < 0 ? trackRules_[Rule::kP] : PressConverted(d.press)) heardSlot_ = d.channel << 8 | 64;
        break;
      case Heard::kSilent:
        if (trackRules_[Rule::kInnoteoff]) heardSlot_ = kSilentSlot | d.channel << 8 | d.slot;
        break;
      case Heard::kHeld:
        if (PressConverted(d.press)) {
          heardSlot_ = kHeldSlot | d.channel << 8;
          heardRelease_ = d.release;
        }
        break;
    }
    ++nextHeard_;
  }
  nextHeardPos_ = nextHeard_ < decisions.size() ? decisions[nextHeard_].pos : INT64_MAX;
}

void Passes::HoldUntilRelease(int c, unsigned kk) {
  const HeardHold hold = {heardRelease_, static_cast<uint8_t>(c), static_cast<uint8_t>(kk)};
  heardHolds_.insert(std::upper_bound(heardHolds_.begin(), heardHolds_.end(), hold,
                                      [](const HeardHold& x, const HeardHold& y) { return x.release < y.release; }),
                     hold);
  nextReleaseTick_ = heardHolds_.front().release;
}

// The track reaches the release of held note-offs with the event whose
// delta time has just been copied (from eventStart in the output): they
// are written at their releases' ticks, as note-ons with velocity 0, the
// event's delta time split around them, and the event carries its status
// byte.
void Passes::WriteHeardReleases(int64_t eventStart, uint32_t delta) {
  const int64_t deltaEnd = out_.Tell();
  uint64_t at = trackTick_ - delta;
  out_.Seek(eventStart);
  std::size_t n = 0;
  for (; n < heardHolds_.size() && heardHolds_[n].release <= trackTick_; ++n) {
    const HeardHold& hold = heardHolds_[n];
    WriteVarLen(hold.release - at);
    at = hold.release;
    CopyData({0x90 | hold.channel, hold.key, 0x00});
  }
  heardHolds_.erase(heardHolds_.begin(), heardHolds_.begin() + static_cast<std::ptrdiff_t>(n));
  nextReleaseTick_ = heardHolds_.empty() ? ~uint64_t{0} : heardHolds_.front().release;
  WriteVarLen(trackTick_ - at);
  resendStatus_ = 0;
  // As at the pedal's release in its own track (ReleaseHeldNotes): what
  // pass 2 wins back of each note-off written here goes to p's line.
  const int64_t held = static_cast<int64_t>(n);
  savings_[Saving::kP] -= out_.Tell() - deltaEnd - 2 * held;
  savings_[Saving::kRunningStatus] -= held;
  savings_[Saving::kMergedDelta] -= held;
}

// A run of channel events in the middle of both buffers, read and written
// in place: no bounds checks, the streams' and the pass's state in locals,
// every decision PlanChannelEvent's. It takes an event only while both
// buffers hold the most an event reads and writes (EventsThatFit), and
// stops untouched before what it leaves to the event-by-event path: an
// event whose plan is kOwn, anything that is no channel event, a bad data
// byte, a delta time of more than four bytes, the event that a progress
// report comes before, and one that reaches a system reset of another
// track. Only while one lies ahead, or innoteoff acts on the track, does
// the run count the track's time:
// the two runs are functions of their own, for inlined into one they slow
// each other.
void Passes::FilterChannelEvents() {
  if (nextResetTick_ == ~uint64_t{0} && nextReleaseTick_ == ~uint64_t{0} && !timed_) {
    FilterChannelRun<false>();
  } else {
    FilterChannelRun<true>();
  }
}

template <bool kTimed>
__attribute__((noinline)) void Passes::FilterChannelRun() {
  const unsigned char* p = in_.Cursor();
  Octet* q = out_.Cursor();
  unsigned lastStatus = static_cast<unsigned>(lastStatus_);
  bool resend = ResendsStatus();
  uint64_t tick = trackTick_;
  // An event there is left to ApplySystemResets or WriteHeardReleases.
  const uint64_t resetAt = std::min(nextResetTick_, nextReleaseTick_);
  const unsigned char* heardAt = HeardStop(p);  // the next heard decision
  const int most = EventsBeforeProgress();
  int left = most;
  const unsigned char* const p0 = p;
  Octet* const q0 = q;
  // What the run saved, line by line, added to savings_ at its end: a
  // local array aliases neither the pass's state nor the buffers.
  int64_t booked[static_cast<int>(Saving::kCount)] = {};
  int64_t markers = 0;
  for (;;) {
    int planned = EventsThatFit(p, in_.Limit(), q, out_.Limit(), left);
    if (planned <= 0) break;
    int n = planned;
    while (n > 0) {
      // Decode.
      uint32_t head = Load4(p);
      int length = 1;
      uint32_t delta = head & 0x7F;  // counted only by the timed run
      if (head & 0x80) {
        length = QuantityLength(head);
        if (length == 0) goto stop;
        delta = QuantityValue(head, length);
      }
      uint64_t at = 0;
      if (kTimed) {
        at = tick + delta;
        if (at >= resetAt) goto stop;
        trackTick_ = at;  // the time the plan sees (innoteoff's release)
      }
      unsigned withStatus;
      unsigned status = EventStatus(p[length], lastStatus, &withStatus);
      if (status >= 0xF0) goto stop;
      const unsigned char* d = p + length + withStatus;
      unsigned d1 = d[0];
      unsigned d2 = d[1];
      const unsigned char* next;
      if (HasTwoDataBytes(status)) {
        if ((d1 | d2) >= 0x80) goto stop;
        next = d + 2;
      } else {
        if (d1 >= 0x80) goto stop;
        d2 = 0;
        next = d + 1;
      }

      // A heard decision: the plan sees it (heardSlot_), then the next.
      const bool heard = p == heardAt;
      if (heard && HeardHoldsNext()) goto stop;  // a hold: the track's time counts from it on
      if (heard) {
        const int64_t at = nextHeardPos_;
        TakeHeardDecision(at);
        heardAt = nextHeardPos_ - at < in_.Limit() - p ? p + (nextHeardPos_ - at) : nullptr;
      }
      const ChannelPlan plan = PlanChannelEvent(status, d1, d2);
      if (heard) heardSlot_ = -1;
      if (plan.act == ChannelAct::kOwn) goto stop;

      // Encode: a copy, or three bytes in place of the event (a marker or a
      // note-on with velocity 0), chosen by selecting.
      unsigned c = status & 0x0F;
      Store4(q, head);
      Octet* r = q + length;
      if (plan.act == ChannelAct::kHoldBack) HoldBackAt(static_cast<int>(c), plan.slot, out_.PositionOf(r), withStatus == 0);
      if (plan.act == ChannelAct::kPressMarker)
        RecordPressMarker(static_cast<int>(c), out_.PositionOf(r), static_cast<int>(status), static_cast<int>(d1),
                          static_cast<int>(d2), withStatus == 0);
      bool marker = plan.act == ChannelAct::kMarker || plan.act == ChannelAct::kHoldBack ||
                    plan.act == ChannelAct::kPressMarker;
      bool rewrite = plan.act == ChannelAct::kNoteOnZero;
      unsigned statusOut = FilterWritesStatus(withStatus, resend, status);
      uint32_t copy = (status | d1 << 8 | d2 << 16) >> (8 * (statusOut ^ 1));
      uint32_t replaced = Select<uint32_t>(marker, 0xB0 | c | kMarkerController << 8, 0x90 | c | d1 << 8);
      resend = marker | rewrite;
      Store4(r, Select(resend, replaced, copy));
      Octet* end = r + Select<std::ptrdiff_t>(resend, 3, statusOut + (next - d));
      // Booked as BookEvent books an event: a marker to its rule what the
      // event took after its delta time. A note-on with velocity 0 takes
      // the bytes of the note-off but for its status byte, written again
      // where the note-off had none, which running status wins back in
      // pass 2: that byte goes with the copies' to the running status line,
      // the rest of what the run saved.
      if (marker) {
        booked[static_cast<int>(plan.why)] += next - (p + length);
        if (heard) savings_.inTimeOrder += next - (p + length);
        ++markers;
      }
      q = end;
      lastStatus = status;
      tick = at;
      p = next;
      --n;
    }
    left -= planned;
    continue;
  stop:
    left -= planned - n;
    break;
  }
  // Each marker was booked 3 bytes more than it read less it wrote: those
  // go against the marker line.
  int64_t ruleBytes = 0;
  for (int64_t bytes : booked) ruleBytes += bytes;
  booked[static_cast<int>(Saving::kMarker)] -= 3 * markers;
  booked[static_cast<int>(Saving::kRunningStatus)] += (p - p0) - (q - q0) - (ruleBytes - 3 * markers);
  for (int line = 0; line < static_cast<int>(Saving::kCount); ++line) savings_.bytes[line] += booked[line];
  CountEvents(most - left);
  if (kTimed) trackTick_ = tick;  // of the last event taken
  if (p != in_.Cursor()) {
    in_.SetCursor(p);
    out_.SetCursor(q);
    lastStatus_ = static_cast<int>(lastStatus);
    resendStatus_ = resend ? 0 : -1;
    afterChannelEvent_ = true;

  }
}

void Passes::FilterChannelMessage() {
  int c = status_ & 0x0F;
  bool twoBytes = HasTwoDataBytes(status_);
  int data2 = twoBytes ? in_.Get() : 0;
  // A data byte of 80 or above is no valid MIDI: copy the event untouched
  // and keep every table index below 128.
  if (data1_ < 0 || data1_ >= 0x80 || data2 < 0 || data2 >= 0x80) {
    out_.Put(data1_);
    if (twoBytes) out_.Put(data2);
    // Pass 2 drops a controller 79 whatever its value.
    if (IsDeletionMarker(status_, data1_)) SourceController79();
    return;
  }
  ChannelPlan plan = PlanChannelEvent(status_, data1_, data2);
  if (plan.act == ChannelAct::kOwn) {
    FilterOwnEvent(c, data1_, data2);
  } else {
    CarryOut(plan, c, data1_, data2);
  }
}

// Writes what the plan puts in place of the event.
void Passes::CarryOut(ChannelPlan plan, int c, int d1, int d2) {
  switch (plan.act) {
    case ChannelAct::kCopy:
      if (HasTwoDataBytes(status_)) {
        CopyData({d1, d2});
      } else {
        CopyData({d1});
      }
      break;
    case ChannelAct::kNoteOnZero:
      // As large as the note-off but for a status byte written again,
      // which the running status line books (and wins back in pass 2).
      Rewrite({0x90 | c, d1, 0x00});
      break;
    case ChannelAct::kMarker:
      ReplaceByMarker(0xB0 | c, plan.why);
      break;
    case ChannelAct::kHoldBack:
      HoldBack(c, plan.slot);
      break;
    case ChannelAct::kPressMarker:
      RecordPressMarker(c, statusWritten_ == 1 ? out_.Tell() - 1 : out_.Tell(), status_, d1, d2, !statusRead_);
      ReplaceByMarker(0xB0 | c, plan.why);
      break;
    case ChannelAct::kOwn:
      break;
  }
}

// An event whose plan is kOwn: first what it writes beyond its own bytes;
// then, that done, its plan is one to carry out (but for the pedal's
// release and controller 79, which write all themselves).
void Passes::FilterOwnEvent(int c, int d1, int d2) {
  switch (status_ & 0xF0) {
    case 0x90:
      if (d2 != 0) {
        if (StrikesHeldKey(c, d1)) KeepPress(c);
        if (RestoresHeldBack(c)) RestoreHeldBack(c);
        break;
      }
      [[fallthrough]];
    case 0x80:
      KeepPress(c);
      break;
    default:
      if (kControllerClass.of[d1] == kPedal) {
        LetPedalGo(c, d2);
      } else if (kControllerClass.of[d1] == kResetAll) {
        FilterResetAll(c, d2);
      } else {
        FilterController79(c, d2);
      }
      return;
  }
  CarryOut(PlanChannelEvent(status_, d1, d2), c, d1, d2);
}

void Passes::RecordPressMarker(int c, int64_t outPos, int status, int d1, int d2, bool bare) {
  pressMarkers_[c].push_back(
      {outPos, static_cast<uint8_t>(status), static_cast<uint8_t>(d1), static_cast<uint8_t>(d2), bare});
}

// A key struck again while the pedal holds a note-off of it, or a note-off
// the full table cannot hold (PedalMustStay): no message sequence without
// the pedal sounds as this press does, so it stays as it is. Its pedal
// events and held note-offs come back over their markers (three bytes each,
// as they are); from here on to its release its events are copied. An
// event that came without its status byte comes back with it, which pass 2
// wins back under running status: that byte is booked to that line.
void Passes::KeepPress(int c) {
  const int64_t end = out_.Tell();
  for (const PressMarker& m : pressMarkers_[c]) {
    out_.Seek(m.pos);
    const bool noteOff = (m.status & 0xF0) != 0xB0;
    if (noteOff && channelRules_[c][Rule::kDelnoteoff]) {
      CopyData({0x90 | c, m.d1, 0x00});
    } else {
      CopyData({m.status, m.d1, m.d2});
    }
    // p gives back what it was booked for the event; a status byte the
    // event came without is one written again, on the running status line.
    savings_[Saving::kMarker] += 3;
    savings_[Saving::kP] -= 3 - m.bare;
    savings_[Saving::kRunningStatus] -= m.bare;
  }
  out_.Seek(end);
  pressMarkers_[c].clear();
  heldCount_[c] = 0;
  heldKeys_[c][0] = heldKeys_[c][1] = 0;
  pressKept_[c] = true;
}

// The pedal goes up with more to write than its marker (PedalLetsGo).
void Passes::LetPedalGo(int c, int vv) {
  SoundEnds(c);
  ReplaceByMarker(0xB0 | c, Saving::kP);
  ReleaseHeldNotes(c);
  lastValue_[c][64] = static_cast<uint8_t>(vv);
}

// Controller 121 with more to write than itself. A value held back for a
// note that it sets goes for good; the others come back at their places,
// as the source has them before it (but for volume and pan, which it keeps:
// those wait on). It lifts the pedal for a player, so the note-offs the
// pedal holds follow it at once, as at a release.
void Passes::FilterResetAll(int c, int vv) {
  uint64_t* set = deferredSet_[c];
  for (int word = 0; word < 3; ++word) {
    for (uint64_t bits = set[word] & kSetByResetAll[word]; bits; bits &= bits - 1)
      deferredPos_[c][word * 64 + __builtin_ctzll(bits)] = -1;
    set[word] &= ~kSetByResetAll[word];
  }
  const uint64_t waiting = set[0] & kKeptByResetAll;
  set[0] &= ~kKeptByResetAll;
  RestoreHeldBack(c);
  set[0] = waiting;
  CopyData({kResetAllController, vv});
  if (PedalLetsGo(c)) {
    resendStatus_ = 0;
    ReleaseHeldNotes(c);
    eventSaving_ = Saving::kP;
  }
  ResetAllControllers(c);
  lastValue_[c][kResetAllController] = static_cast<uint8_t>(vv);
}

// The track reaches one or more system resets of other tracks with the
// event whose delta time has just been copied (from eventStart in the
// output): each resets every channel. Note-offs the pedal holds are written
// at the reset's tick, for it lifts the pedal: the event's delta time is
// split around them, and the event carries its status byte.
void Passes::ApplySystemResets(int64_t eventStart, uint32_t delta) {
  const int64_t deltaEnd = out_.Tell();
  uint64_t at = trackTick_ - delta;  // the time the output stands at
  bool split = false;
  while (nextResetTick_ <= trackTick_) {
    if (HasHeldNotes()) {
      if (!split) out_.Seek(eventStart);
      split = true;
      const uint64_t tick = resetsAhead_[nextReset_].tick;
      WriteResetNoteOffs(tick - at);
      at = tick;
    }
    // A reset of a higher track comes after this track's events of its
    // tick, a player's order for events of one tick; a value held back at
    // that tick comes back, so that it stands as in the source, whatever
    // order a player takes.
    const bool sameTick = resetsAhead_[nextReset_].fromHigherTrack;
    for (int c = 0; c < kChannels; ++c)
      if (sameTick && ((table_.ChannelsOf(trackIndex_) >> c) & 1)) RestoreHeldBack(c);
    ResetChannels();
    ++nextReset_;
    nextResetTick_ = nextReset_ < resetsAhead_.size() ? resetsAhead_[nextReset_].from : ~uint64_t{0};
  }
  if (!split) return;
  WriteVarLen(trackTick_ - at);
  resendStatus_ = 0;
  savings_[Saving::kP] -= out_.Tell() - deltaEnd;
}

// A system reset on the channels of this track (the others are other
// tracks' to keep, so that a track's conversion depends on its own).
void Passes::ResetChannels() {
  for (int c = 0; c < kChannels; ++c)
    if ((table_.ChannelsOf(trackIndex_) >> c) & 1) ResetChannel(c);
}

// A system reset of this track itself, just copied: it resets every
// channel, and the note-offs the pedal holds follow it.
void Passes::ApplyOwnSystemReset() {
  if (HasHeldNotes()) {
    WriteResetNoteOffs(0);
    resendStatus_ = 0;
    eventSaving_ = Saving::kP;
  }
  ResetChannels();
}

// Whether the exclusive event that ends `end` bytes into this track's
// events is one of the file's system resets (which are in file order).
bool Passes::IsOwnSystemReset(int64_t end) const {
  const std::vector<SystemReset>& resets = table_.systemResets;
  const int track = trackIndex_;
  auto it = std::lower_bound(resets.begin(), resets.end(), end, [track](const SystemReset& r, int64_t at) {
    return r.track != track ? r.track < track : r.end < at;
  });
  return it != resets.end() && it->track == track && it->end == end;
}

// Every note-off the pedals hold, as note-ons with velocity 0, the first
// after `delta`, the others 0 ticks apart.
void Passes::WriteResetNoteOffs(uint64_t delta) {
  for (int c = 0; c < kChannels; ++c) {
    for (int k = 1; k <= heldCount_[c]; ++k) {
      WriteVarLen(delta);
      delta = 0;
      CopyData({0x90 | c, heldNotes_[c][k], 0x00});
    }
  }
}

// The pedal goes up: the held note-offs follow, 0 ticks apart, in the order
// they were held.
void Passes::ReleaseHeldNotes(int c) {
  for (int k = 1; k <= heldCount_[c]; ++k) CopyData({0x00, 0x90 | c, heldNotes_[c][k], 0x00});
  // Each note-off moved here takes a delta time and a status byte of its
  // own, which pass 2 wins back (the delta time of its marker merged, the
  // status under running status): those go to the lines that win them
  // back, so p's line shows what the rule saved.
  const int held = heldCount_[c] > 0 ? heldCount_[c] : 0;
  savings_[Saving::kP] += 2 * held;
  savings_[Saving::kRunningStatus] -= held;
  savings_[Saving::kMergedDelta] -= held;
  LiftPedal(c);
}

// Controller 79 of the source: the value rules act on it as on any other;
// where it stays, pass 2 drops it all the same.
void Passes::FilterController79(int c, int vv) {
  ChannelPlan plan = PlanValue(c, kMarkerController, RepeatsValue(c, kMarkerController, vv));
  lastValue_[c][kMarkerController] = static_cast<uint8_t>(vv);
  CarryOut(plan, c, kMarkerController, vv);
  if (plan.act == ChannelAct::kCopy) SourceController79();
}

// A controller 79 of the source is dropped by pass 2 like a marker, so the
// event after it must carry its own status byte.
void Passes::SourceController79() {
  resendStatus_ = 0;
  eventSaving_ = Saving::kController79;
  markerBytes_ = statusWritten_ + 2;
}

void Passes::HoldBack(int c, int slot) {
  HoldBackAt(c, slot, statusWritten_ == 1 ? out_.Tell() - 1 : out_.Tell(), !statusRead_);
  ReplaceByMarker(0xB0 | c, Saving::kInnoteoff);
}

// A note-on ends the silence of channel c (RestoresHeldBack): the last
// held-back value of each controller and of pitch bend returns over its
// marker, in place.
void Passes::RestoreHeldBack(int c) {
  uint64_t* set = deferredSet_[c];
  int64_t end = out_.Tell();
  // Controllers in rising order, then pitch bend (slot 128).
  for (int word = 0; word < 3; ++word) {
    for (uint64_t bits = set[word]; bits; bits &= bits - 1) {
      int slot = word * 64 + __builtin_ctzll(bits);
      out_.Seek(deferredPos_[c][slot]);
      if (slot == kPitchBendSlot) {
        CopyData({0xE0 | c, lastValue_[c][128], lastValue_[c][129]});
      } else {
        CopyData({0xB0 | c, slot, lastValue_[c][slot]});
      }
      deferredPos_[c][slot] = -1;
      // The marker is an event again: it stays in the final file (but for
      // a controller 79, which pass 2 drops all the same). innoteoff gives
      // back what it was booked when it held the event; a status byte the
      // event came without is one written again, on the running status
      // line.
      if (slot != kMarkerController) {
        const int bare = static_cast<int>((deferredBare_[c][word] >> (slot & 63)) & 1);
        savings_[Saving::kMarker] += 3;
        savings_[Saving::kInnoteoff] -= 3 - bare;
        savings_[Saving::kRunningStatus] -= bare;
      }
    }
    set[word] = 0;
  }
  out_.Seek(end);
}

}  // namespace velmora
