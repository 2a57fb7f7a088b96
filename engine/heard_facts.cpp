// The walk that gathers the heard facts of the shared channels: it reads
// every track chunk once more, keeps the value events of those channels,
// and merges them per channel and value in time order.
#include "engine/heard_facts.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

#include "engine/channel_rules.h"

namespace velmora {

namespace {

constexpr uint16_t kUnknown = 0xFFFF;  // no value known, as after a reset

enum ItemKind : uint8_t {
  kValueItem,     // a controller or pitch bend sets `value`
  kResetAllItem,  // controller 121: every value but volume and pan unknown
  kSystemItem,    // a system reset: every value unknown
};

// An event of a shared channel as the merge sees it.
struct Item {
  uint64_t tick;
  uint32_t pos;
  int32_t track;
  uint16_t value;
  uint8_t slot;
  uint8_t kind;
};

bool InTimeOrder(const Item& x, const Item& y) {
  return std::tie(x.tick, x.track, x.pos) < std::tie(y.tick, y.track, y.pos);
}

// Whether controller 121 leaves the slot's value as it was.
bool KeptByResetAll(int slot) {
  return slot < 64 && ((kKeptByResetAll >> slot) & 1);
}

// Steps over the events of one track chunk: false when it holds anything
// the passes might read otherwise than this walk (bytes with no status,
// statuses F1 to FE, data bytes of 80 or above on a shared channel).
bool GatherTrack(InStream& file, int track, int64_t start, int64_t end, uint16_t shared,
                 std::vector<Item> (&items)[kChannels], uint64_t (*used)[2]) {
  file.Seek(start);
  uint64_t tick = 0;
  int running = 0xFF;
  while (file.Tell() < end) {
    const uint32_t pos = static_cast<uint32_t>(file.Tell() - start);
    int b = file.Get();
    if (b < 0) return false;
    tick += Passes::ReadVarLen(file, b);
    int status = file.Get();
    int d1;
    if (status < 0x80) {
      if (running == 0xFF) return false;
      d1 = status;
      status = running;
    } else {
      d1 = file.Get();
      if (status < 0xF0) running = status;
    }
    if (d1 < 0) return false;
    if (status == 0xFF) {
      if (d1 == 0x2F) return true;
      file.Skip(Passes::ReadVarLen(file, file.Get()));
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      file.Skip(Passes::ReadVarLen(file, d1));
      continue;
    }
    if (status > 0xF0) return false;
    const int c = status & 0x0F;
    const int d2 = HasTwoDataBytes(static_cast<unsigned>(status)) ? file.Get() : 0;
    if (!((shared >> c) & 1)) continue;
    if (d1 >= 0x80 || d2 < 0 || d2 >= 0x80) return false;
    if ((status & 0xF0) == 0xE0) {
      items[c].push_back({tick, pos, track, static_cast<uint16_t>(d1 | d2 << 7), kPitchBendSlot, kValueItem});
    } else if ((status & 0xF0) == 0xB0) {
      used[c][d1 >> 6] |= uint64_t{1} << (d1 & 63);
      if (kControllerClass.of[d1] == kValueRules) {
        items[c].push_back({tick, pos, track, static_cast<uint16_t>(d2), static_cast<uint8_t>(d1), kValueItem});
      } else if (kControllerClass.of[d1] == kResetAll) {
        items[c].push_back({tick, pos, track, 0, 0, kResetAllItem});
      }
    }
  }
  return true;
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

// One slot of one channel, its events and the resets that act on it in
// time order: every event whose value the channel holds as heard right
// before it, whatever order a player takes at its tick, goes to
// repeats[its track].
void DecideSlot(const std::vector<Item>& merged, int channel, std::vector<std::vector<HeardRepeat>>* repeats) {
  uint16_t heard = kUnknown;
  for (std::size_t i = 0; i < merged.size();) {
    std::size_t j = i;
    bool oneTrack = true, sameValue = true;
    while (j < merged.size() && merged[j].tick == merged[i].tick) {
      oneTrack = oneTrack && merged[j].track == merged[i].track;
      sameValue = sameValue && merged[j].kind == kValueItem && merged[j].value == merged[i].value;
      ++j;
    }
    if (oneTrack) {
      // One track's events of a tick come in its order.
      for (std::size_t k = i; k < j; ++k) {
        const Item& e = merged[k];
        const uint16_t value = e.kind == kValueItem ? e.value : kUnknown;
        if (value != kUnknown && value == heard)
          (*repeats)[e.track].push_back({e.tick, e.pos, static_cast<uint8_t>(channel), e.slot});
        heard = value;
      }
    } else {
      // Several tracks at one tick: no order is defined, so only a value
      // all of them set, which the channel already holds, is a repeat.
      const uint16_t value = sameValue ? merged[i].value : kUnknown;
      if (value != kUnknown && value == heard) {
        for (std::size_t k = i; k < j; ++k)
          (*repeats)[merged[k].track].push_back({merged[k].tick, merged[k].pos, static_cast<uint8_t>(channel),
                                                 merged[k].slot});
      }
      heard = value;
    }
    i = j;
  }
}

// All of a channel's slots: its value events sorted by slot, each slot's
// merged in time order with the resets that act on it.
void DecideChannel(std::vector<Item>& items, const std::vector<Item>& systemResets, const uint64_t used[2],
                   int channel, std::vector<std::vector<HeardRepeat>>* repeats) {
  std::vector<Item> resetsAll;
  for (const Item& e : items)
    if (e.kind == kResetAllItem) resetsAll.push_back(e);
  std::sort(resetsAll.begin(), resetsAll.end(), InTimeOrder);
  items.erase(std::remove_if(items.begin(), items.end(), [](const Item& e) { return e.kind != kValueItem; }),
              items.end());
  std::sort(items.begin(), items.end(), [](const Item& x, const Item& y) {
    return x.slot != y.slot ? x.slot < y.slot : InTimeOrder(x, y);
  });
  std::vector<Item> merged;
  for (std::size_t i = 0; i < items.size();) {
    const int slot = items[i].slot;
    std::size_t j = i;
    while (j < items.size() && items[j].slot == slot) ++j;
    if (!FourteenBit(used, slot)) {
      merged.assign(items.begin() + i, items.begin() + j);
      auto mergeIn = [&merged](const std::vector<Item>& resets) {
        const std::size_t middle = merged.size();
        merged.insert(merged.end(), resets.begin(), resets.end());
        std::inplace_merge(merged.begin(), merged.begin() + middle, merged.end(), InTimeOrder);
      };
      if (!KeptByResetAll(slot)) mergeIn(resetsAll);
      mergeIn(systemResets);
      DecideSlot(merged, channel, repeats);
    }
    i = j;
  }
}

}  // namespace

void GatherHeardFacts(InStream& file, TrackTable* table, std::size_t bound) {
  HeardFacts& facts = table->heard;
  facts.Clear();
  const uint16_t shared = table->sharedChannels;
  if (shared == 0) return;
  facts.fellBack = shared;
  if (!table->chunksTrusted) return;

  std::vector<Item> items[kChannels];
  uint64_t used[kChannels][2] = {};
  file.LiftFence();
  uint16_t kept = shared;
  std::size_t total = 0;
  for (int t = 0; t < table->trackCount; ++t) {
    const int64_t start = table->lengthFieldPos[t] + 4;
    if (!GatherTrack(file, t, start, start + table->LengthBeforeOf(t), kept, items, used)) return;
    // Past the bound the busiest channels go, until the rest fits.
    total = 0;
    for (const auto& channel : items) total += channel.size();
    while (total > bound) {
      int busiest = 0;
      for (int c = 1; c < kChannels; ++c)
        if (items[c].size() > items[busiest].size()) busiest = c;
      total -= items[busiest].size();
      std::vector<Item>().swap(items[busiest]);
      kept &= static_cast<uint16_t>(~(1u << busiest));
    }
  }
  std::vector<Item> systemResets;
  for (const SystemReset& r : table->systemResets)
    systemResets.push_back({r.tick, static_cast<uint32_t>(r.end - 1), r.track, kUnknown, 0, kSystemItem});
  std::sort(systemResets.begin(), systemResets.end(), InTimeOrder);

  facts.repeats.resize(table->trackCount);
  for (int c = 0; c < kChannels; ++c) {
    if (!((kept >> c) & 1)) continue;
    DecideChannel(items[c], systemResets, used[c], c, &facts.repeats);
  }
  for (auto& track : facts.repeats)
    std::sort(track.begin(), track.end(), [](const HeardRepeat& x, const HeardRepeat& y) { return x.pos < y.pos; });
  facts.inTimeOrder = kept;
  facts.fellBack = static_cast<uint16_t>(shared & ~kept);
}

}  // namespace velmora
