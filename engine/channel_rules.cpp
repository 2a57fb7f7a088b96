// Pass 1 rules for channel messages: event by event, and for runs of channel
// events taken straight from the buffers (FilterChannelEvents). On entry to
// FilterChannelMessage the event's delta time has been copied, its status
// byte written if statusWritten_ is 1, and its first data byte read; each
// rule writes the rest: a copy, a marker or a rewrite.
#include "engine/engine.h"
#include "engine/event_window.h"

namespace velmora {

namespace {

// How the run of channel events in the buffers treats a controller: by the
// value rules (delmulti, innoteoff), copied as it is, as the sustain pedal,
// or left to the event-by-event rules (data entry, parameter numbers, 79).
enum ControllerClass : unsigned char { kValueRules, kCopied, kPedal, kOwnRules };

struct ControllerTable {
  unsigned char kind[kControllers];
  constexpr ControllerTable() : kind() {
    for (int nn = 0; nn < kControllers; ++nn) {
      kind[nn] = nn == 0 || nn == 32 || nn == 96 || nn == 97 || nn >= 102    ? kCopied
                 : nn == 64                                                  ? kPedal
                 : nn == 6 || nn == 38 || nn == 79 || (nn >= 98 && nn <= 101) ? kOwnRules
                                                                             : kValueRules;
    }
  }
};
constexpr ControllerTable kControllerClass;

// The rules as bits, so that the run of channel events keeps them in one register.
enum : unsigned { kCp = 1, kKp = 2, kPedalRule = 4, kMulti = 8, kSilence = 16, kNoteOff = 32 };

}  // namespace

void Engine::SetChannelRules() {
  for (int c = 0; c < kChannels; ++c) {
    RuleSet& r = channelRules_[c];
    r = trackRules_;
    if ((table_.sharedChannels >> c) & 1) r = r.With(Rule::kP, false).With(Rule::kDelmulti, false).With(Rule::kInnoteoff, false);
    channelRuleBits_[c] = r[Rule::kDelcp] * kCp | r[Rule::kDelkp] * kKp | r[Rule::kP] * kPedalRule |
                          r[Rule::kDelmulti] * kMulti | r[Rule::kInnoteoff] * kSilence | r[Rule::kDelnoteoff] * kNoteOff;
  }
}

// The same rules as FilterChannelMessage and the functions it calls, for a
// run of channel events in the middle of both buffers: no bounds checks, the
// streams' and the pass's state in locals. An event that needs more than a
// copy, a marker or a rewrite in place (a re-struck held key, a pedal that
// lets held notes go, held-back values to restore, data entry, parameter
// numbers, controller 79, a bad data byte) ends the run untouched, as does
// anything that is not a channel event and each progress report.
void Engine::FilterChannelEvents() {
  const unsigned char* p = in_.Cursor();
  Octet* q = out_.Cursor();
  unsigned lastStatus = static_cast<unsigned>(lastStatus_);
  // A status byte is written when the event has one, or the one before
  // asks for it, or the one before was no channel event.
  bool resend = resendStatus_ == 0 || !afterChannelEvent_;
  int left = 200 - progressCounter_;  // events before the next progress report
  for (;;) {
    int planned = EventsThatFit(p, in_.Limit(), q, out_.Limit(), left);
    if (planned <= 0) break;
    int n = planned;
    while (n > 0) {
      uint32_t head = Load4(p);
      int length = 1;
      if (head & 0x80) {
        length = QuantityLength(head);
        if (length == 0) goto stop;
      }
      unsigned withStatus;
      unsigned status = EventStatus(p[length], lastStatus, &withStatus);
      if (status >= 0xF0) goto stop;
      const unsigned char* d = p + length + withStatus;
      unsigned kind = status & 0xF0;
      int c = static_cast<int>(status & 0x0F);
      const unsigned rules = channelRuleBits_[c];
      unsigned d1 = d[0];
      unsigned d2 = d[1];
      const unsigned char* next;
      if (kind != 0xC0 && kind != 0xD0) {
        if ((d1 | d2) >= 0x80) goto stop;
        next = d + 2;
      } else {
        if (d1 >= 0x80) goto stop;
        d2 = 0;
        next = d + 1;
      }

      bool marker = false;
      bool rewrite = false;
      int holdSlot = -1;  // a controller or pitch bend held back
      bool holdNote = false;
      switch (kind) {
        case 0x80:
          if ((rules & kPedalRule) && heldCount_[c] == kMaxHeldNotes) goto stop;
          holdNote = (rules & kPedalRule) && heldCount_[c] >= 0;
          rewrite = !holdNote && (rules & kNoteOff);
          if (rules & kSilence) KeyUp(c, static_cast<int>(d1));
          break;
        case 0x90:
          if (d2 == 0) {
            if ((rules & kPedalRule) && heldCount_[c] == kMaxHeldNotes) goto stop;
            holdNote = (rules & kPedalRule) && heldCount_[c] >= 0;
            if (rules & kSilence) KeyUp(c, static_cast<int>(d1));
          } else {
            if ((rules & kPedalRule) && ((heldKeys_[c][d1 >> 6] >> (d1 & 63)) & 1)) goto stop;
            if ((rules & kSilence) && noteBalance_[c] == -1 &&
                (deferredSet_[c][0] | deferredSet_[c][1] | deferredSet_[c][2]))
              goto stop;
            if (rules & kSilence) {
              ++soundingKeys_[c][d1];
              ++noteBalance_[c];
            }
          }
          break;
        case 0xA0:
          marker = rules & kKp;
          break;
        case 0xB0:
          switch (kControllerClass.kind[d1]) {
            case kValueRules:
              if ((rules & kMulti) && d2 == lastValue_[c][d1]) {
                marker = true;
              } else if ((rules & kSilence) && Silent(c)) {
                holdSlot = static_cast<int>(d1);
              }
              break;
            case kPedal:
              if (!(rules & kPedalRule)) break;
              if (d2 < 64) {
                if (heldCount_[c] > 0) goto stop;
                heldCount_[c] = -1;
                heldKeys_[c][0] = heldKeys_[c][1] = 0;
              } else if (heldCount_[c] == -1) {
                heldCount_[c] = 0;
              }
              marker = true;
              break;
            case kOwnRules:
              goto stop;
            default:
              break;
          }
          lastValue_[c][d1] = static_cast<uint8_t>(d2);
          break;
        case 0xC0:
          break;
        case 0xD0:
          marker = rules & kCp;
          break;
        default:
          if ((rules & kMulti) && d1 == lastValue_[c][128] && d2 == lastValue_[c][129]) {
            marker = true;
          } else if ((rules & kSilence) && Silent(c)) {
            holdSlot = kPitchBendSlot;
          }
          lastValue_[c][128] = static_cast<uint8_t>(d1);
          lastValue_[c][129] = static_cast<uint8_t>(d2);
          break;
      }

      Store4(q, head);
      Octet* r = q + length;
      if (holdNote) {
        int held = ++heldCount_[c];
        heldNotes_[c][held] = static_cast<uint8_t>(d1);
        heldKeys_[c][d1 >> 6] |= uint64_t{1} << (d1 & 63);
        marker = true;
      } else if (holdSlot >= 0) {
        deferredPos_[c][holdSlot] = out_.PositionOf(r);
        deferredSet_[c][holdSlot >> 6] |= uint64_t{1} << (holdSlot & 63);
        marker = true;
      }
      // A copy, or three bytes in place of the event: chosen by selecting.
      unsigned statusOut = withStatus | resend;
      uint32_t copy = (status | d1 << 8 | d2 << 16) >> (8 * (statusOut ^ 1));
      uint32_t replaced = Select<uint32_t>(marker, 0xB0 | c | 0x4F << 8, 0x90 | c | d1 << 8);
      resend = marker | rewrite;
      Store4(r, Select(resend, replaced, copy));
      q = r + Select<std::ptrdiff_t>(resend, 3, statusOut + (next - d));
      lastStatus = status;
      p = next;
      --n;
    }
    left -= planned;
    continue;
  stop:
    left -= planned - n;
    break;
  }
  if (p != in_.Cursor()) {
    in_.SetCursor(p);
    out_.SetCursor(q);
    lastStatus_ = static_cast<int>(lastStatus);
    resendStatus_ = resend ? 0 : -1;
    afterChannelEvent_ = true;
    progressCounter_ = 200 - left;
  }
}

void Engine::FilterChannelMessage() {
  int c = status_ & 0x0F;
  int kind = status_ & 0xF0;
  bool twoBytes = kind != 0xC0 && kind != 0xD0;
  int data2 = twoBytes ? in_.Get() : 0;
  // A data byte of 80 or above is no valid MIDI: copy the event untouched
  // and keep every table index below 128.
  if (data1_ < 0 || data1_ >= 0x80 || data2 < 0 || data2 >= 0x80) {
    out_.Put(data1_);
    if (twoBytes) out_.Put(data2);
    // Pass 2 drops a controller 79 whatever its value (see ControlChange).
    if (kind == 0xB0 && data1_ == 0x4F) SourceController79();
    return;
  }
  switch (kind) {
    case 0x80: NoteOff(c, data1_, data2); break;
    case 0x90: NoteOn(c, data1_, data2); break;
    case 0xA0: channelRules_[c][Rule::kDelkp] ? ReplaceByMarker(0xB0 | c, Saving::kDelkp) : CopyData({data1_, data2}); break;
    case 0xB0: ControlChange(c, data1_, data2); break;
    case 0xC0: CopyData({data1_}); break;
    case 0xD0: channelRules_[c][Rule::kDelcp] ? ReplaceByMarker(0xB0 | c, Saving::kDelcp) : CopyData({data1_}); break;
    default: PitchBend(c, data1_, data2); break;
  }
}

void Engine::HoldNoteOff(int c, int kk) {
  ++heldCount_[c];
  heldNotes_[c][heldCount_[c]] = static_cast<uint8_t>(kk);
  heldKeys_[c][kk >> 6] |= uint64_t{1} << (kk & 63);
  ReplaceByMarker(0xB0 | c, Saving::kP);
}

bool Engine::PedalHolds(int c) const {
  return channelRules_[c][Rule::kP] && heldCount_[c] >= 0 && heldCount_[c] < kMaxHeldNotes;
}

// A note-off comes while the pedal is down and the held note-offs fill the
// table: for the rest of this press the pedal stays in the output, pressed
// right before this event, and note-offs are written where they stand.
void Engine::KeepPedalIfFull(int c) {
  if (!channelRules_[c][Rule::kP] || heldCount_[c] < kMaxHeldNotes || pedalKept_[c]) return;
  out_.Back(statusWritten_);
  for (int b : {0xB0 | c, 64, 0x7F, 0x00, status_}) out_.Put(b);
  statusWritten_ = 1;
  pedalKept_[c] = true;
  eventSaving_ = Saving::kP;
}

void Engine::NoteOff(int c, int kk, int vv) {
  if (PedalHolds(c)) {
    HoldNoteOff(c, kk);
  } else {
    KeepPedalIfFull(c);
    if (channelRules_[c][Rule::kDelnoteoff]) {
      Rewrite({0x90 | c, kk, 0x00});
      eventSaving_ = Saving::kDelnoteoff;
    } else {
      CopyData({kk, vv});
    }
  }
  if (channelRules_[c][Rule::kInnoteoff]) KeyUp(c, kk);
}

void Engine::NoteOn(int c, int kk, int vv) {
  if (channelRules_[c][Rule::kP] && vv == 0) {
    if (PedalHolds(c)) {
      HoldNoteOff(c, kk);
    } else {
      KeepPedalIfFull(c);
      CopyData({kk, 0x00});
    }
  } else if (channelRules_[c][Rule::kP]) {
    // Struck again while the pedal holds it: every note-off held for the key
    // is written now, one after the other 0 ticks apart under running status
    // (the key may sound more than once), and the key is struck 0 ticks
    // later; none is left to end the new note at the release.
    int kept = heldCount_[c];
    if ((heldKeys_[c][kk >> 6] >> (kk & 63)) & 1) {
      kept = 0;
      for (int k = 1; k <= heldCount_[c]; ++k) {
        if (heldNotes_[c][k] != kk) heldNotes_[c][++kept] = heldNotes_[c][k];
      }
      heldKeys_[c][kk >> 6] &= ~(uint64_t{1} << (kk & 63));
    }
    if (kept < heldCount_[c]) {
      CopyData({kk, 0x00});
      for (int k = kept + 1; k < heldCount_[c]; ++k) CopyData({0x00, kk, 0x00});
      CopyData({0x00, kk, vv});
      eventSaving_ = Saving::kP;
      heldCount_[c] = static_cast<int8_t>(kept);
    } else {
      CopyData({kk, vv});
    }
  } else {
    CopyData({kk, vv});
  }
  if (channelRules_[c][Rule::kInnoteoff]) {
    if (vv == 0) {
      KeyUp(c, kk);
    } else {
      ++soundingKeys_[c][kk];
      if (++noteBalance_[c] == 0) RestoreHeldBack(c);
    }
  }
}

// The pedal goes up: the held note-offs follow, 0 ticks apart, in the order
// they were held.
void Engine::ReleaseHeldNotes(int c) {
  for (int k = 1; k <= heldCount_[c]; ++k) CopyData({0x00, 0x90 | c, heldNotes_[c][k], 0x00});
  heldCount_[c] = -1;
  heldKeys_[c][0] = heldKeys_[c][1] = 0;
}

void Engine::ControlChange(int c, int nn, int vv) {
  if (nn == 64) {
    if (!channelRules_[c][Rule::kP]) {
      CopyData({nn, vv});
    } else if (pedalKept_[c] && vv < 64) {
      // The pedal kept in the output goes up, and with it the held notes.
      CopyData({nn, vv});
      ReleaseHeldNotes(c);
      resendStatus_ = 0;
      pedalKept_[c] = false;
    } else {
      ReplaceByMarker(0xB0 | c, Saving::kP);
      if (vv < 64) {
        ReleaseHeldNotes(c);
      } else if (heldCount_[c] == -1) {
        heldCount_[c] = 0;
      }
    }
  } else if (nn >= 98 && nn <= 101) {
    // A new parameter number: the next data entry is never a repeat.
    lastValue_[c][6] = lastValue_[c][38] = 0xFF;
    if (nn >= 100) {
      nrpnMsb_[c] = nrpnLsb_[c] = 0xFF;
    } else if (nn == 99) {
      nrpnMsb_[c] = static_cast<uint8_t>(vv);
    } else {
      nrpnLsb_[c] = static_cast<uint8_t>(vv);
    }
    CopyData({nn, vv});
  } else if (nn == 6 || nn == 38) {
    // Data entry, most and least significant byte.
    if (channelRules_[c][Rule::kDelmulti] && vv == lastValue_[c][nn] && nrpnMsb_[c] != 0xFF && nrpnLsb_[c] != 0xFF) {
      ReplaceByMarker(0xB0 | c, Saving::kDelmulti);
    } else {
      CopyData({nn, vv});
    }
  } else if (nn == 0 || nn == 32 || nn == 96 || nn == 97 || nn >= 102) {
    // Bank select, data increment and decrement (each one counts), and the
    // controllers from 102 up.
    CopyData({nn, vv});
  } else if (channelRules_[c][Rule::kDelmulti] && vv == lastValue_[c][nn]) {
    ReplaceByMarker(0xB0 | c, Saving::kDelmulti);
  } else if (channelRules_[c][Rule::kInnoteoff] && Silent(c)) {
    HoldBack(c, nn);
  } else {
    CopyData({nn, vv});
  }
  lastValue_[c][nn] = static_cast<uint8_t>(vv);
  if (nn == 79 && markerBytes_ == 0) SourceController79();
}

// A controller 79 of the source is dropped by pass 2 like a marker, so the
// event after it must carry its own status byte.
void Engine::SourceController79() {
  resendStatus_ = 0;
  eventSaving_ = Saving::kController79;
  markerBytes_ = statusWritten_ + 2;
}

void Engine::PitchBend(int c, int ll, int mm) {
  if (channelRules_[c][Rule::kDelmulti] && ll == lastValue_[c][128] && mm == lastValue_[c][129]) {
    ReplaceByMarker(0xB0 | c, Saving::kDelmulti);
  } else if (channelRules_[c][Rule::kInnoteoff] && Silent(c)) {
    HoldBack(c, kPitchBendSlot);
  } else {
    CopyData({ll, mm});
  }
  lastValue_[c][128] = static_cast<uint8_t>(ll);
  lastValue_[c][129] = static_cast<uint8_t>(mm);
}

void Engine::HoldBack(int c, int slot) {
  deferredPos_[c][slot] = statusWritten_ == 1 ? out_.Tell() - 1 : out_.Tell();
  deferredSet_[c][slot >> 6] |= uint64_t{1} << (slot & 63);
  ReplaceByMarker(0xB0 | c, Saving::kInnoteoff);
}

// A note-on has ended the silence of channel c: the last held-back value of
// each controller and of pitch bend returns over its marker, in place.
void Engine::RestoreHeldBack(int c) {
  uint64_t* set = deferredSet_[c];
  if ((set[0] | set[1] | set[2]) == 0) return;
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
      // a controller 79, which pass 2 drops all the same).
      if (slot != 79) {
        savings_[Saving::kMarker] += 3;
        savings_[Saving::kInnoteoff] -= 3;
      }
    }
    set[word] = 0;
  }
  out_.Seek(end);
}

}  // namespace velmora
