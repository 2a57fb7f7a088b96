// The walk that gathers the heard facts of the shared channels: for each
// of them, on a thread of its own, it reads the track chunks that use it
// once more, keeps their value events, and merges them in time order.
#include "engine/heard_facts.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <tuple>

#include "engine/channel_rules.h"
#include "engine/event_window.h"

namespace velmora {

namespace {

constexpr uint16_t kUnknown = 0xFFFF;  // no value known, as after a reset

enum ItemKind : uint8_t {
  kValueItem,     // a controller or pitch bend sets `value`
  kResetAllItem,  // controller 121: every value but volume and pan unknown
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

// What the walk keeps of one channel: the events of each of its tracks,
// one run after the other, each in time order.
struct ChannelItems {
  std::vector<Item> items;
  struct Run {
    int track;
    std::size_t begin, end;
  };
  std::vector<Run> runs;
  uint64_t used[2] = {};  // the controllers the channel uses
};

// Keeps a channel event: false for a data byte of 80 or above, which the
// passes copy untouched.
inline bool Keep(unsigned status, unsigned d1, unsigned d2, uint64_t tick, uint32_t pos, ChannelItems* kept) {
  if ((d1 | d2) >= 0x80) return false;
  const unsigned type = status & 0xF0;
  if (type == 0xE0) {
    kept->items.push_back({tick, pos, static_cast<uint16_t>(d1 | d2 << 7), kPitchBendSlot, kValueItem});
  } else if (type == 0xB0) {
    kept->used[d1 >> 6] |= uint64_t{1} << (d1 & 63);
    const unsigned char of = kControllerClass.of[d1];
    if (of == kValueRules || of == kResetAll)
      kept->items.push_back({tick, pos, static_cast<uint16_t>(d2), static_cast<uint8_t>(d1),
                             of == kValueRules ? kValueItem : kResetAllItem});
  }
  return true;
}

// Steps over the events of one track chunk, channel events straight from
// the buffer while it holds them whole, and keeps those of `channel`, up
// to about `bound` in all. False when the track holds anything the passes
// might read otherwise than this walk (bytes with no status, statuses F1
// to FE, data bytes of 80 or above on the channel).
bool GatherTrack(InStream& file, int64_t start, int64_t end, unsigned channel, std::size_t bound,
                 ChannelItems* kept) {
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
      if ((status & 0x0F) == channel &&
          !Keep(status, d[0], two ? d[1] : 0, tick, static_cast<uint32_t>(base + (p - p0)), kept))
        return false;
      p = d + 1 + two;
    }
    file.SetCursor(p);
    if (file.Tell() >= end || kept->items.size() > bound) break;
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
      if (d1 == 0x2F) break;
      file.Skip(Passes::ReadVarLen(file, file.Get()));
    } else if (status == 0xF0 || status == 0xF7) {
      file.Skip(Passes::ReadVarLen(file, d1));
    } else if (status > 0xF0) {
      return false;
    } else {
      const int d2 = HasTwoDataBytes(static_cast<unsigned>(status)) ? file.Get() : 0;
      if (d2 < 0) return false;
      if (static_cast<unsigned>(status & 0x0F) == channel &&
          !Keep(static_cast<unsigned>(status), static_cast<unsigned>(d1), static_cast<unsigned>(d2), tick, pos, kept))
        return false;
    }
  }
  return true;
}

// Runs work(i) for every i below n, on up to as many threads as the
// machine has cores.
template <typename Work>
void ForEach(int n, std::size_t bytes, const Work& work) {
  // Below this many bytes of events a thread costs more than it saves.
  constexpr std::size_t kBytesForThreads = std::size_t{1} << 20;
  const int threads = bytes < kBytesForThreads
                          ? 1
                          : std::min<int>(n, std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
  std::atomic<int> next{0};
  auto run = [&] {
    for (int i; (i = next.fetch_add(1)) < n;) work(i);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(run);
  run();
  for (std::thread& thread : pool) thread.join();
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
  HeardRepeat repeat;
};

// One channel, its tracks' events merged in time order: each tick's
// events of all tracks together. An event is a repeat when the value the
// channel holds as heard right before it is its own in every order a
// player may take at its tick: the events of one track come in that
// track's order, and of several tracks at one tick, only a value all of
// them set, which the channel already holds, is a repeat. A tick with a
// reset on the channel (controller 121, a system reset) decides nothing,
// and leaves what the reset sets unknown. `systemResets`: their ticks, in
// order.
std::vector<Decided> DecideChannel(const ChannelItems& kept, const std::vector<uint64_t>& systemResets,
                                   int channel) {
  const uint64_t* used = kept.used;
  struct Cursor {
    const Item* at;
    const Item* end;
    int track;
  };
  // The tracks' next events, the earliest on top (by tick, then track).
  auto later = [](const Cursor& x, const Cursor& y) {
    return x.at->tick != y.at->tick ? x.at->tick > y.at->tick : x.track > y.track;
  };
  std::vector<Cursor> heap;
  for (const ChannelItems::Run& run : kept.runs)
    if (run.end > run.begin) heap.push_back({&kept.items[run.begin], kept.items.data() + run.end, run.track});
  std::make_heap(heap.begin(), heap.end(), later);
  bool decided[kPitchBendSlot + 1];
  for (int slot = 0; slot <= kPitchBendSlot; ++slot) decided[slot] = !FourteenBit(used, slot);

  std::vector<Decided> out;
  uint16_t heard[kPitchBendSlot + 1];
  std::fill(std::begin(heard), std::end(heard), kUnknown);
  // Per slot, within one tick: the first track and value seen, and
  // whether another track or another value came.
  int firstTrack[kPitchBendSlot + 1];
  uint16_t firstValue[kPitchBendSlot + 1] = {};
  bool severalTracks[kPitchBendSlot + 1] = {}, sameValue[kPitchBendSlot + 1] = {};
  std::fill(std::begin(firstTrack), std::end(firstTrack), -1);
  struct AtTick {
    Item e;
    int track;
  };
  std::vector<AtTick> tick;
  std::vector<int> touched;
  std::size_t nextSystemReset = 0;
  while (!heap.empty()) {
    // The events of the next tick, in the order of their tracks.
    const uint64_t at = heap.front().at->tick;
    tick.clear();
    while (!heap.empty() && heap.front().at->tick == at) {
      std::pop_heap(heap.begin(), heap.end(), later);
      Cursor& c = heap.back();
      for (; c.at != c.end && c.at->tick == at; ++c.at) tick.push_back({*c.at, c.track});
      if (c.at == c.end) {
        heap.pop_back();
      } else {
        std::push_heap(heap.begin(), heap.end(), later);
      }
    }
    for (; nextSystemReset < systemResets.size() && systemResets[nextSystemReset] < at; ++nextSystemReset)
      std::fill(std::begin(heard), std::end(heard), kUnknown);
    const bool systemReset = nextSystemReset < systemResets.size() && systemResets[nextSystemReset] == at;
    bool resetAll = false;
    for (const AtTick& t : tick) {
      const Item& e = t.e;
      if (e.kind != kValueItem) {
        resetAll = true;
      } else if (firstTrack[e.slot] < 0) {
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
      if (repeat) out.push_back({t.track, {e.tick, e.pos, static_cast<uint8_t>(channel), e.slot}});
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
  }
  return out;
}

}  // namespace

void GatherHeardFacts(InStream& file, TrackTable* table, std::size_t bound) {
  HeardFacts& facts = table->heard;
  facts.Clear();
  const uint16_t shared = table->sharedChannels;
  if (shared == 0) return;
  facts.fellBack = shared;
  if (!table->chunksTrusted || !file.source()) return;

  std::vector<uint64_t> systemResets;
  for (const SystemReset& r : table->systemResets) systemResets.push_back(r.tick);
  std::sort(systemResets.begin(), systemResets.end());

  // Each shared channel on its own: its tracks walked, each on a stream of
  // its own, and merged.
  std::vector<Decided> decided[kChannels];
  std::atomic<bool> odd{false};
  std::atomic<unsigned> decidedChannels{shared};
  ForEach(kChannels, static_cast<std::size_t>(file.Size()), [&](int c) {
    if (!((shared >> c) & 1)) return;
    ChannelItems kept;
    // Each event takes three bytes at least.
    std::size_t most = 0;
    for (int t = 0; t < table->trackCount; ++t)
      if ((table->ChannelsOf(t) >> c) & 1) most += static_cast<std::size_t>(table->LengthBeforeOf(t)) / 3;
    kept.items.reserve(std::min(most, bound + 1));
    InStream in;
    in.Open(file.source(), file.name());
    for (int t = 0; t < table->trackCount && kept.items.size() <= bound; ++t) {
      if (!((table->ChannelsOf(t) >> c) & 1)) continue;
      const std::size_t begin = kept.items.size();
      const int64_t start = table->lengthFieldPos[t] + 4;
      if (!GatherTrack(in, start, start + table->LengthBeforeOf(t), static_cast<unsigned>(c), bound, &kept)) {
        odd = true;
        return;
      }
      kept.runs.push_back({t, begin, kept.items.size()});
    }
    if (kept.items.size() > bound) {
      decidedChannels &= ~(1u << c);
      return;
    }
    decided[c] = DecideChannel(kept, systemResets, c);
  });
  if (odd) return;
  facts.repeats.resize(table->trackCount);
  for (const std::vector<Decided>& channel : decided)
    for (const Decided& d : channel) facts.repeats[d.track].push_back(d.repeat);
  for (std::vector<HeardRepeat>& repeats : facts.repeats)
    std::sort(repeats.begin(), repeats.end(), [](const HeardRepeat& x, const HeardRepeat& y) { return x.pos < y.pos; });
  facts.inTimeOrder = static_cast<uint16_t>(decidedChannels.load());
  facts.fellBack = static_cast<uint16_t>(shared & ~decidedChannels.load());
}

}  // namespace velmora
