// The walk that gathers the heard facts of the shared channels: it reads
// the track chunks once more (each on a thread of its own), keeps the
// notes and value events of those channels, and merges each channel's in
// time order (each on a thread of its own).
#include "engine/heard_facts.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "engine/channel_rules.h"
#include "engine/event_window.h"
#include "engine/worker_threads.h"

namespace velmora {

namespace {

constexpr uint16_t kUnknown = 0xFFFF;  // no value known, as after a reset

enum ItemKind : uint8_t {
  kValueItem,     // a controller or pitch bend sets `value`
  kResetAllItem,  // controller 121: every value but volume and pan unknown, the pedal up
  kPedalItem,     // the sustain pedal, `value` its position
  kNoteOnItem,    // `slot` the key
  kNoteOffItem,   // a note-off or a note-on with velocity 0
};

// An event of a shared channel as the merge sees it (its track is the one
// whose list holds it).
struct Item {
  uint64_t tick;
  uint32_t pos;
  uint16_t value;
  uint8_t slot;
  uint8_t kind;
};

// Whether controller 121 leaves the slot's value as it was.
bool KeptByResetAll(int slot) {
  return slot < 64 && ((kKeptByResetAll >> slot) & 1);
}

// What the walk keeps of one track chunk, channel by channel. A first
// walk only counts what a second keeps of the channels that fit.
struct TrackItems {
  struct Of {
    std::vector<Item> items;
    std::size_t counted = 0;
    uint64_t used[2] = {};  // the controllers the channel uses
  } of[kChannels];
  uint64_t endTick = ~uint64_t{0};  // of the track's end-of-track event
  uint16_t keeping = 0;             // the channels whose events it keeps
  bool counting = true;
  // What the rules asked for need: the values (delmulti, innoteoff), the
  // notes and the pedal (p, innoteoff).
  bool values = true, notes = true;
  void Add(unsigned c, const Item& e) {
    if (counting) {
      ++of[c].counted;
    } else {
      of[c].items.push_back(e);
    }
  }
};

// One channel's events, each track's a run in time order.
struct ChannelItems {
  struct Run {
    int track;
    const Item* begin;
    const Item* end;
    uint64_t endTick;  // of the track's end-of-track event
  };
  std::vector<Run> runs;
  uint64_t used[2] = {};  // the controllers the channel uses
};

// Keeps a channel event: false for a data byte of 80 or above, which the
// passes copy untouched.
inline bool Keep(unsigned status, unsigned d1, unsigned d2, uint64_t tick, uint32_t pos, TrackItems* kept) {
  if ((d1 | d2) >= 0x80) return false;
  const unsigned c = status & 0x0F;
  const unsigned type = status & 0xF0;
  if (type == 0xE0) {
    if (kept->values) kept->Add(c, {tick, pos, static_cast<uint16_t>(d1 | d2 << 7), kPitchBendSlot, kValueItem});
  } else if (type == 0xB0) {
    kept->of[c].used[d1 >> 6] |= uint64_t{1} << (d1 & 63);
    const unsigned char of = kControllerClass.of[d1];
    if ((of == kValueRules && kept->values) || of == kResetAll || (of == kPedal && kept->notes)) {
      const uint8_t kind = of == kValueRules ? kValueItem : of == kPedal ? kPedalItem : kResetAllItem;
      kept->Add(c, {tick, pos, static_cast<uint16_t>(d2), static_cast<uint8_t>(d1), kind});
    }
  } else if ((type == 0x80 || type == 0x90) && kept->notes) {
    const uint8_t kind = type == 0x90 && d2 > 0 ? kNoteOnItem : kNoteOffItem;
    kept->Add(c, {tick, pos, 0, static_cast<uint8_t>(d1), kind});
  }
  return true;
}

// Steps over the events of one track chunk, channel events straight from
// the buffer while it holds them whole, and keeps (or counts) those of
// the channels kept->keeping. False when the track holds anything the
// passes might read otherwise than this walk (bytes with no status,
// statuses F1 to FE, data bytes of 80 or above on those channels).
bool GatherTrack(InStream& file, int64_t start, int64_t end, TrackItems* kept) {
  const unsigned channels = kept->keeping;
  file.Seek(start);
  uint64_t tick = 0;
  unsigned running = 0xFF;
  while (file.Tell() < end) {
    const unsigned char* p = file.Cursor();
    const unsigned char* const p0 = p;
    const unsigned char* const limit = file.Limit();
    const int64_t base = file.Tell() - start;
    while (limit - p >= kEventReach) {
      const uint32_t head = Load4(p);
      int length = 1;
      if (head & 0x80) {
        length = QuantityLength(head);
        if (length == 0) break;
      }
      unsigned withStatus;
      const unsigned status = EventStatus(p[length], running, &withStatus);
      if (status >= 0xF0) break;
      const unsigned char* d = p + length + withStatus;
      const bool two = HasTwoDataBytes(status);
      tick += QuantityValue(head, length);
      running = status;
      if (((channels >> (status & 0x0F)) & 1) &&
          !Keep(status, d[0], two ? d[1] : 0, tick, static_cast<uint32_t>(base + (p - p0)), kept))
        return false;
      p = d + 1 + two;
    }
    file.SetCursor(p);
    if (file.Tell() >= end) break;
    // One event byte by byte.
    const uint32_t pos = static_cast<uint32_t>(file.Tell() - start);
    int b = file.Get();
    if (b < 0) return false;
    tick += Passes::ReadVarLen(file, b);
    int status = file.Get();
    int d1;
    if (status < 0x80) {
      if (running == 0xFF) return false;
      d1 = status;
      status = static_cast<int>(running);
    } else {
      d1 = file.Get();
      if (status < 0xF0) running = static_cast<unsigned>(status);
    }
    if (d1 < 0) return false;
    if (status == 0xFF) {
      if (d1 == 0x2F) {
        kept->endTick = tick;
        break;
      }
      file.Skip(Passes::ReadVarLen(file, file.Get()));
    } else if (status == 0xF0 || status == 0xF7) {
      file.Skip(Passes::ReadVarLen(file, d1));
    } else if (status > 0xF0) {
      return false;
    } else {
      const int d2 = HasTwoDataBytes(static_cast<unsigned>(status)) ? file.Get() : 0;
      if (d2 < 0) return false;
      if (((channels >> (status & 0x0F)) & 1) &&
          !Keep(static_cast<unsigned>(status), static_cast<unsigned>(d1), static_cast<unsigned>(d2), tick, pos, kept))
        return false;
    }
  }
  return true;
}

// Runs work(i) for every i below n, on up to `workers` threads where the
// file is large enough to pay for them.
template <typename Work>
void ForEach(int n, std::size_t bytes, int workers, const Work& work) {
  // Below this many bytes of events a thread costs more than it saves.
  constexpr std::size_t kBytesForThreads = std::size_t{1} << 20;
  ForEachOnWorkers(n, bytes < kBytesForThreads ? 1 : workers, work);
}

// A coarse part (1 to 31) whose fine part the channel uses, or a fine part
// whose coarse part it uses: a coarse value resets the fine one, so the
// heard value of neither is a plain last value. Such a slot is not decided.
bool FourteenBit(const uint64_t used[2], int slot) {
  auto uses = [used](int nn) { return ((used[nn >> 6] >> (nn & 63)) & 1) != 0; };
  if (slot >= kControllers) return false;
  if (IsCoarsePart(slot)) return uses(slot + kFinePart);
  return slot >= kFinePart + 1 && slot < 2 * kFinePart && IsCoarsePart(slot - kFinePart) && uses(slot - kFinePart);
}

// A decision, with the track it is for.
struct Decided {
  int track;
  HeardDecision decision;
};

// An event of one tick, with its track.
struct AtTick {
  Item e;
  int track;
};

// A channel's events, its tracks merged in time order: the events of one
// tick of all tracks, in the order of their tracks, each track's in its
// own order; `ticks` holds where each tick's events begin.
struct Merged {
  std::vector<AtTick> events;
  std::vector<std::size_t> ticks;
};

Merged MergeInTimeOrder(const ChannelItems& kept) {
  struct Cursor {
    const Item* at;
    const Item* end;
    int track;
  };
  // The tracks' next events, the earliest on top (by tick, then track).
  auto later = [](const Cursor& x, const Cursor& y) {
    return x.at->tick != y.at->tick ? x.at->tick > y.at->tick : x.track > y.track;
  };
  Merged merged;
  std::vector<Cursor> heap;
  std::size_t count = 0;
  for (const ChannelItems::Run& run : kept.runs) {
    if (run.end > run.begin) heap.push_back({run.begin, run.end, run.track});
    count += static_cast<std::size_t>(run.end - run.begin);
  }
  merged.events.reserve(count);
  std::make_heap(heap.begin(), heap.end(), later);
  while (!heap.empty()) {
    const uint64_t at = heap.front().at->tick;
    merged.ticks.push_back(merged.events.size());
    while (!heap.empty() && heap.front().at->tick == at) {
      std::pop_heap(heap.begin(), heap.end(), later);
      Cursor& c = heap.back();
      for (; c.at != c.end && c.at->tick == at; ++c.at) merged.events.push_back({*c.at, c.track});
      if (c.at == c.end) {
        heap.pop_back();
      } else {
        std::push_heap(heap.begin(), heap.end(), later);
      }
    }
  }
  return merged;
}

// The events of one tick.
struct TickEvents {
  const AtTick* first;
  const AtTick* last;
  const AtTick* begin() const { return first; }
  const AtTick* end() const { return last; }
};

// Calls onTick(tick, events) for each tick of the merged events, in order.
template <typename OnTick>
void ForEachTick(const Merged& merged, const OnTick& onTick) {
  const AtTick* events = merged.events.data();
  for (std::size_t i = 0; i < merged.ticks.size(); ++i) {
    const std::size_t end = i + 1 < merged.ticks.size() ? merged.ticks[i + 1] : merged.events.size();
    onTick(events[merged.ticks[i]].e.tick, TickEvents{events + merged.ticks[i], events + end});
  }
}

// The repeats of one channel. An event is a repeat when the value the
// channel holds as heard right before it is its own in every order a
// player may take at its tick: the events of one track come in that
// track's order, and of several tracks at one tick, only a value all of
// them set, which the channel already holds, is a repeat. A tick with a
// reset on the channel (controller 121, a system reset) decides nothing,
// and leaves what the reset sets unknown. `systemResets`: their ticks, in
// order.
void DecideRepeats(const ChannelItems& kept, const Merged& merged, const std::vector<uint64_t>& systemResets,
                   int channel, std::vector<Decided>* out) {
  bool decided[kPitchBendSlot + 1];
  for (int slot = 0; slot <= kPitchBendSlot; ++slot) decided[slot] = !FourteenBit(kept.used, slot);
  uint16_t heard[kPitchBendSlot + 1];
  std::fill(std::begin(heard), std::end(heard), kUnknown);
  // Per slot, within one tick: the first track and value seen, and
  // whether another track or another value came.
  int firstTrack[kPitchBendSlot + 1];
  uint16_t firstValue[kPitchBendSlot + 1] = {};
  bool severalTracks[kPitchBendSlot + 1] = {}, sameValue[kPitchBendSlot + 1] = {};
  std::fill(std::begin(firstTrack), std::end(firstTrack), -1);
  std::vector<int> touched;
  std::size_t nextSystemReset = 0;
  ForEachTick(merged, [&](uint64_t at, const TickEvents& tick) {
    for (; nextSystemReset < systemResets.size() && systemResets[nextSystemReset] < at; ++nextSystemReset)
      std::fill(std::begin(heard), std::end(heard), kUnknown);
    const bool systemReset = nextSystemReset < systemResets.size() && systemResets[nextSystemReset] == at;
    bool resetAll = false;
    for (const AtTick& t : tick) {
      const Item& e = t.e;
      if (e.kind == kResetAllItem) resetAll = true;
      if (e.kind != kValueItem) continue;
      if (firstTrack[e.slot] < 0) {
        firstTrack[e.slot] = t.track;
        firstValue[e.slot] = e.value;
        sameValue[e.slot] = true;
        touched.push_back(e.slot);
      } else {
        severalTracks[e.slot] = severalTracks[e.slot] || t.track != firstTrack[e.slot];
        sameValue[e.slot] = sameValue[e.slot] && e.value == firstValue[e.slot];
      }
    }
    const bool reset = systemReset || resetAll;
    for (const AtTick& t : tick) {
      const Item& e = t.e;
      if (e.kind != kValueItem || reset || !decided[e.slot]) continue;
      const bool repeat = e.value == heard[e.slot] && (!severalTracks[e.slot] || sameValue[e.slot]);
      if (repeat)
        out->push_back({t.track, {e.tick, 0, e.pos, -1, static_cast<uint8_t>(channel), e.slot, Heard::kRepeat}});
      if (!severalTracks[e.slot]) heard[e.slot] = e.value;
    }
    for (int slot : touched) {
      // One track's last value is in place already.
      if (reset || (severalTracks[slot] && !sameValue[slot])) {
        heard[slot] = kUnknown;
      } else if (severalTracks[slot]) {
        heard[slot] = firstValue[slot];
      }
      firstTrack[slot] = -1;
      severalTracks[slot] = false;
    }
    touched.clear();
    if (resetAll) {
      for (int slot = 0; slot <= kPitchBendSlot; ++slot)
        if (!KeptByResetAll(slot)) heard[slot] = kUnknown;
    }
    if (systemReset) {
      std::fill(std::begin(heard), std::end(heard), kUnknown);
      ++nextSystemReset;
    }
  });
}

// The values of one channel that no note hears: set while the channel is
// silent as heard (no key down, the pedal up, every release over, through
// the tempo map), then set again to another value, or never followed by a
// note-on, before the next note-on of any track. The later value stays,
// so the channel holds what it held at every note-on. A tick with a note,
// the pedal or a reset on the channel, or the slot's values in several
// tracks, decides nothing and keeps the values before it.
void DecideSilences(const ChannelItems& kept, const Merged& merged, const std::vector<uint64_t>& systemResets,
                    const TrackTable& table, int channel, std::vector<Decided>* out) {
  struct Candidate {
    bool set = false;
    int track = 0;
    Item e{};
  };
  Candidate waiting[kPitchBendSlot + 1];
  std::vector<int> waitingSlots;
  auto drop = [&](Candidate& c) {
    out->push_back({c.track, {c.e.tick, 0, c.e.pos, -1, static_cast<uint8_t>(channel), c.e.slot, Heard::kSilent}});
    c.set = false;
  };
  auto heardAll = [&] {
    for (int slot : waitingSlots) waiting[slot].set = false;
    waitingSlots.clear();
  };
  int sounding[128] = {};
  int keysDown = 0;
  bool pedalDown = false;
  uint64_t lastSound = ~uint64_t{0};  // where a note last ended or the pedal went up
  std::size_t nextSystemReset = 0;
  int firstTrack[kPitchBendSlot + 1];
  std::fill(std::begin(firstTrack), std::end(firstTrack), -1);
  bool severalTracks[kPitchBendSlot + 1] = {};
  ForEachTick(merged, [&](uint64_t at, const TickEvents& tick) {
    bool moves = false;
    for (; nextSystemReset < systemResets.size() && systemResets[nextSystemReset] <= at; ++nextSystemReset) {
      moves = true;
      if (pedalDown) lastSound = at;
      pedalDown = false;
    }
    for (const AtTick& t : tick) moves = moves || t.e.kind != kValueItem;
    if (moves) {
      heardAll();
      for (const AtTick& t : tick) {
        const unsigned key = t.e.slot;
        switch (t.e.kind) {
          case kNoteOnItem:
            ++sounding[key];
            ++keysDown;
            break;
          case kNoteOffItem:
            if (sounding[key] > 0) {
              --sounding[key];
              --keysDown;
              lastSound = at;
            }
            break;
          case kPedalItem:
          case kResetAllItem: {
            const bool down = t.e.kind == kPedalItem && t.e.value >= 64;
            if (pedalDown && !down) lastSound = at;
            pedalDown = down;
            break;
          }
          default:
            break;
        }
      }
      return;
    }
    const bool silent = keysDown == 0 && !pedalDown &&
                        (lastSound == ~uint64_t{0} || table.TimeOf(at) - table.TimeOf(lastSound) >= kReleaseAllowanceUs);
    for (const AtTick& t : tick) {
      const int slot = t.e.slot;
      severalTracks[slot] = severalTracks[slot] || (firstTrack[slot] >= 0 && firstTrack[slot] != t.track);
      firstTrack[slot] = t.track;
    }
    for (const AtTick& t : tick) {
      const int slot = t.e.slot;
      Candidate& c = waiting[slot];
      if (severalTracks[slot]) {
        c.set = false;
        continue;
      }
      if (c.set && c.e.value != t.e.value) drop(c);
      if (silent && !FourteenBit(kept.used, slot)) {
        if (!c.set) waitingSlots.push_back(slot);
        c = {true, t.track, t.e};
      } else {
        c.set = false;
      }
    }
    for (const AtTick& t : tick) {
      firstTrack[t.e.slot] = -1;
      severalTracks[t.e.slot] = false;
    }
  });
  // No note-on follows these.
  for (int slot : waitingSlots)
    if (waiting[slot].set) drop(waiting[slot]);
}

// A press of the sustain pedal on a shared channel, as heard: from the
// tick it goes down to the tick it goes up, whichever tracks move it.
struct Press {
  uint64_t down = 0, up = 0;
  bool open = true;    // not yet released
  bool kept = false;   // stays as it is (the source's events)
  std::vector<Decided> events;  // its sustain events and the note-offs it holds
  std::vector<int> tracks;      // those of its events
  bool heldKeys[128] = {};      // keys whose note-off it holds
};

// The presses p converts on one channel. A press is converted when every
// note-off it holds can be written at its release in its own track and
// sound as in the source, in every order a player may take at a tick:
// - a note-off of another track than the pedal's at the tick the pedal
//   goes down, or a re-struck key (held or still sounding) at its ticks,
//   or one key in several tracks at one of its ticks, keep the press;
// - a note-off at the release's own tick ends there in every order and
//   is not held;
// - controller 121 or a system reset at or after its start, a track that
//   ends before the release with a note-off held, more than 127 note-offs
//   held in one track, a press never released: the press stays.
// Sustain events that find the pedal where it is, outside a press, go.
// Returns false when the pedal moves both ways at one tick in several
// tracks: no press of the channel is decided.
bool DecidePresses(const ChannelItems& kept, const Merged& merged, const std::vector<uint64_t>& systemResets,
                   int channel, std::vector<Press>* presses, std::vector<Decided>* loose) {
  int sounding[128] = {};
  int lastTrackOf[128];
  std::fill(std::begin(lastTrackOf), std::end(lastTrackOf), -1);
  bool down = false;
  bool decidable = true;
  auto press = [&]() -> Press* { return presses->empty() || !presses->back().open ? nullptr : &presses->back(); };
  // Presses by their place in *presses: a press made later moves them.
  auto at = [&](std::ptrdiff_t i) -> Press* { return i < 0 ? nullptr : &(*presses)[static_cast<std::size_t>(i)]; };
  auto indexOf = [&](Press* p) -> std::ptrdiff_t { return p ? p - presses->data() : -1; };
  auto involve = [](Press* p, int track) {
    if (std::find(p->tracks.begin(), p->tracks.end(), track) == p->tracks.end()) p->tracks.push_back(track);
  };
  auto pedalEvent = [&](Press* p, const AtTick& t) {
    p->events.push_back({t.track, {t.e.tick, 0, t.e.pos, 0, static_cast<uint8_t>(channel), 64, Heard::kPedalGone}});
    involve(p, t.track);
  };
  ForEachTick(merged, [&](uint64_t now, const TickEvents& tick) {
    if (!decidable) return;
    // The pedal's events of the tick: from one track, or all one way.
    int pedalTrack = -2;
    bool anyDown = false, anyUp = false;
    for (const AtTick& t : tick) {
      if (t.e.kind != kPedalItem && t.e.kind != kResetAllItem) continue;
      pedalTrack = pedalTrack == -2 || pedalTrack == t.track ? t.track : -1;
      const bool isDown = t.e.kind == kPedalItem && t.e.value >= 64;
      anyDown = anyDown || isDown;
      anyUp = anyUp || !isDown;
    }
    if (pedalTrack == -1 && anyDown && anyUp) {
      decidable = false;
      return;
    }
    // One key in several tracks at this tick: its order is not defined.
    bool keyInSeveral = false;
    for (const AtTick& t : tick) {
      if (t.e.kind != kNoteOnItem && t.e.kind != kNoteOffItem) continue;
      keyInSeveral = keyInSeveral || (lastTrackOf[t.e.slot] >= 0 && lastTrackOf[t.e.slot] != t.track);
      lastTrackOf[t.e.slot] = t.track;
    }
    for (const AtTick& t : tick)
      if (t.e.kind == kNoteOnItem || t.e.kind == kNoteOffItem) lastTrackOf[t.e.slot] = -1;
    const bool downBefore = down;
    const std::ptrdiff_t before = indexOf(press());
    // The pedal track's events in their order (or, from several tracks,
    // the pedal's all at once): the press they open and close.
    std::ptrdiff_t opened = -1, closed = -1;
    for (const AtTick& t : tick) {
      const bool pedal = t.e.kind == kPedalItem || t.e.kind == kResetAllItem;
      const bool note = t.e.kind == kNoteOnItem || t.e.kind == kNoteOffItem;
      if (!pedal && (!note || pedalTrack < 0 || t.track != pedalTrack)) continue;
      if (pedal) {
        const bool isDown = t.e.kind == kPedalItem && t.e.value >= 64;
        if (isDown && !down) {
          presses->emplace_back();
          opened = indexOf(&presses->back());
          presses->back().down = now;
          presses->back().kept =
              std::any_of(systemResets.begin(), systemResets.end(), [now](uint64_t r) { return r >= now; });
          down = true;
        }
        if (down) {
          pedalEvent(press(), t);
          if (!isDown) {
            Press* p = press();
            p->up = now;
            p->open = false;
            p->kept = p->kept || t.e.kind == kResetAllItem;
            closed = indexOf(p);
            down = false;
          }
        } else if (t.e.kind == kPedalItem) {
          // Up while up changes nothing.
          loose->push_back({t.track, {t.e.tick, 0, t.e.pos, -1, static_cast<uint8_t>(channel), 64,
                                      Heard::kPedalGone}});
        }
        continue;
      }
      // A note of the pedal's own track, in order with the pedal.
      Press* p = press();
      const unsigned key = t.e.slot;
      if (t.e.kind == kNoteOnItem) {
        if (p && (p->heldKeys[key] || sounding[key] > 0)) p->kept = true;
        // Struck right behind the release that lets its held note-off go:
        // written in another track, that note-off may come after it.
        if (closed >= 0 && at(closed)->heldKeys[key]) at(closed)->kept = true;
        ++sounding[key];
      } else {
        // Before the release of this tick it ends here all the same.
        if (p && (indexOf(p) == opened || (p->down < now && !anyUp))) {
          p->events.push_back({t.track, {t.e.tick, 0, t.e.pos, 0, static_cast<uint8_t>(channel), 0, Heard::kHeld}});
          involve(p, t.track);
          p->heldKeys[key] = true;
        }
        if (sounding[key] > 0) --sounding[key];
      }
    }
    if (keyInSeveral) {
      if (before >= 0) at(before)->kept = true;
      if (opened >= 0) at(opened)->kept = true;
      if (press()) press()->kept = true;
    }
    // Released and pressed again at one tick: a note-off it held, written
    // at the release in another track, may come after the new press.
    if (closed >= 0 && down) at(closed)->kept = true;
    // The notes of the other tracks, in any order with the pedal's events
    // of the tick: the pedal as it was before them, or after any of them.
    const bool moved = opened >= 0 || closed >= 0 || (pedalTrack == -1 && (anyDown || anyUp));
    for (const AtTick& t : tick) {
      if (t.e.kind != kNoteOnItem && t.e.kind != kNoteOffItem) continue;
      if (pedalTrack >= 0 && t.track == pedalTrack) continue;
      const unsigned key = t.e.slot;
      if (t.e.kind == kNoteOnItem) {
        // A key struck again while a press may hold it or it sounds.
        for (Press* p : {downBefore ? at(before) : nullptr, at(opened), press()})
          if (p && (p->heldKeys[key] || sounding[key] > 0)) p->kept = true;
        ++sounding[key];
        continue;
      }
      if (!moved && downBefore) {
        // Within a press: it holds the note-off.
        Press* p = at(before);
        p->events.push_back({t.track, {t.e.tick, 0, t.e.pos, 0, static_cast<uint8_t>(channel), 0, Heard::kHeld}});
        involve(p, t.track);
        p->heldKeys[key] = true;
      } else if (opened >= 0 || press()) {
        // The pedal went down at this tick: held or not, by the order.
        if (opened >= 0) at(opened)->kept = true;
        if (press()) press()->kept = true;
      }
      if (sounding[key] > 0) --sounding[key];
    }
  });
  if (!decidable) {
    presses->clear();
    loose->clear();
    return false;
  }
  if (press()) press()->kept = true;  // never released
  // A track that ends before the release it waits for, or holds more than
  // 127 note-offs in one press.
  for (Press& p : *presses) {
    if (p.kept) continue;
    for (int track : p.tracks) {
      int held = 0;
      for (const Decided& d : p.events) held += d.track == track && d.decision.what == Heard::kHeld;
      const auto run = std::find_if(kept.runs.begin(), kept.runs.end(),
                                    [track](const ChannelItems::Run& r) { return r.track == track; });
      if (held > kMaxHeldNotes || (held > 0 && (run == kept.runs.end() || run->endTick < p.up))) p.kept = true;
    }
  }
  return true;
}

}  // namespace

void GatherHeardFacts(InStream& file, TrackTable* table, RuleSet rules, int workers, std::size_t bound) {
  HeardFacts& facts = table->heard;
  facts.Clear();
  const uint16_t shared = table->sharedChannels;
  const bool repeats = rules[Rule::kDelmulti], presses = rules[Rule::kP], silences = rules[Rule::kInnoteoff];
  if (shared == 0 || !(repeats || presses || silences)) return;
  facts.fellBack = shared;
  if (!table->chunksTrusted || !file.source()) return;

  std::vector<uint64_t> systemResets;
  for (const SystemReset& r : table->systemResets) systemResets.push_back(r.tick);
  std::sort(systemResets.begin(), systemResets.end());

  // The tracks walked twice, each on a stream of its own: to count what
  // each shared channel holds, then to keep the channels that fit.
  const int tracks = table->trackCount;
  std::vector<TrackItems> items(tracks);
  std::atomic<bool> odd{false};
  auto walk = [&](uint16_t channels, bool counting) {
    ForEach(tracks, static_cast<std::size_t>(file.Size()), workers, [&](int t) {
      TrackItems& kept = items[t];
      kept.keeping = static_cast<uint16_t>(channels & table->ChannelsOf(t));
      kept.counting = counting;
      kept.values = repeats || silences;
      kept.notes = presses || silences;
      if (kept.keeping == 0) return;
      for (int c = 0; c < kChannels; ++c)
        if (!counting && ((kept.keeping >> c) & 1)) kept.of[c].items.reserve(kept.of[c].counted);
      InStream in;
      in.Open(file.source(), file.name());
      const int64_t start = table->lengthFieldPos[t] + 4;
      if (!GatherTrack(in, start, start + table->LengthBeforeOf(t), &kept)) odd = true;
    });
  };
  // Each event takes two bytes at least: a file this small keeps no more
  // than the bound, and is walked once.
  const bool once = static_cast<std::size_t>(file.Size()) / 2 <= bound;
  walk(shared, !once);
  if (odd) return;
  std::size_t count[kChannels] = {};
  int quietest[kChannels];
  for (int c = 0; c < kChannels; ++c) {
    quietest[c] = c;
    for (const TrackItems& track : items) count[c] += once ? track.of[c].items.size() : track.of[c].counted;
  }
  std::stable_sort(quietest, quietest + kChannels, [&count](int x, int y) { return count[x] < count[y]; });
  unsigned fit = 0;
  std::size_t kept = 0;
  for (int c : quietest) {
    if (!((shared >> c) & 1) || kept + count[c] > bound) continue;
    kept += count[c];
    fit |= 1u << c;
  }
  if (once) {
    for (TrackItems& track : items) {
      track.keeping &= static_cast<uint16_t>(fit);
      for (int c = 0; c < kChannels; ++c)
        if (!((fit >> c) & 1)) std::vector<Item>().swap(track.of[c].items);
    }
  } else {
    walk(static_cast<uint16_t>(fit), false);
  }

  // Each channel decided on its own.
  std::vector<Decided> decided[kChannels];
  std::vector<Press> pressesOf[kChannels];
  ForEach(kChannels, static_cast<std::size_t>(file.Size()), workers, [&](int c) {
    if (!((fit >> c) & 1)) return;
    ChannelItems kept;
    for (int t = 0; t < tracks; ++t) {
      if (!((items[t].keeping >> c) & 1)) continue;
      const TrackItems::Of& of = items[t].of[c];
      kept.runs.push_back({t, of.items.data(), of.items.data() + of.items.size(), items[t].endTick});
      kept.used[0] |= of.used[0];
      kept.used[1] |= of.used[1];
    }
    const Merged merged = MergeInTimeOrder(kept);
    if (repeats) DecideRepeats(kept, merged, systemResets, c, &decided[c]);
    if (silences) DecideSilences(kept, merged, systemResets, *table, c, &decided[c]);
    std::vector<Decided> loose;
    if (presses && DecidePresses(kept, merged, systemResets, c, &pressesOf[c], &loose))
      decided[c].insert(decided[c].end(), loose.begin(), loose.end());
  });
  if (odd) return;
  facts.decisions.resize(table->trackCount);
  for (int c = 0; c < kChannels; ++c) {
    for (const Decided& d : decided[c]) facts.decisions[d.track].push_back(d.decision);
    for (const Press& p : pressesOf[c]) {
      if (p.kept) continue;
      const int32_t id = static_cast<int32_t>(facts.pressTracks.size());
      facts.pressTracks.push_back(p.tracks);
      for (const Decided& d : p.events) {
        HeardDecision decision = d.decision;
        decision.press = id;
        decision.release = p.up;
        facts.decisions[d.track].push_back(decision);
      }
    }
  }
  // One decision an event: a repeat before a value no note hears.
  for (std::vector<HeardDecision>& track : facts.decisions) {
    std::stable_sort(track.begin(), track.end(),
                     [](const HeardDecision& x, const HeardDecision& y) { return x.pos < y.pos; });
    track.erase(std::unique(track.begin(), track.end(),
                            [](const HeardDecision& x, const HeardDecision& y) { return x.pos == y.pos; }),
                track.end());
  }
  facts.inTimeOrder = static_cast<uint16_t>(fit);
  facts.fellBack = static_cast<uint16_t>(shared & ~fit);
}

}  // namespace velmora
