#include "verify/verify.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>
#include <tuple>

#include "verify/smf_reader.h"

namespace velmora {

namespace {

constexpr std::size_t kShown = 20;  // differences spelt out

// The parameters of a channel's state. Controllers are 0-127; a data entry
// parameter is kParameter | 1 << 14 for NRPN | its 14-bit number, and its
// value is msb << 8 | lsb, 0xFF for a part never set.
constexpr uint32_t kBend = 128, kProgram = 129, kChannelPressure = 130, kKeyPressure = 256;
constexpr uint32_t kPlain = kKeyPressure + 128;
constexpr uint32_t kParameter = 0x10000, kNrpn = 0x4000;
constexpr int kUnset = -1;
constexpr int kDefaultTempo = 500000;
constexpr uint64_t kOpen = ~uint64_t{0};  // the end of a note still sounding

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A parameter's share of the state's hash; an unset one has none.
uint64_t Share(uint32_t param, int value) {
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

struct TrackRules {
  bool delcp, delkp, p;
};

struct Note {
  uint64_t start, end;
  uint64_t state;  // the hash of its channel's state at its note-on
  uint32_t order;  // its note-on's place in the merged stream
  uint8_t channel, key, velocity;
};

// A parameter taking a new value (the tempo map uses param 0 of channel 0).
struct Change {
  uint64_t tick;
  uint32_t order;
  uint32_t param;
  int value;
  uint8_t channel;
  bool sounding;  // a note of the channel sounds before its tick and after it
};

// An event that is not sound: exclusive (head F0/F7 << 16), meta (FF << 16 |
// type << 8), sustain (Bn 40 vv), or a channel event with a bad data byte.
struct Other {
  uint64_t tick;
  uint32_t head;
  std::string_view data;
  bool mayGo;  // a rule that was on may have removed it (in the source) or added it (in the result)
  int volume;  // a GS/XG master volume under useuex: its volume, else -1
};

// A file as it sounds.
struct Heard {
  std::vector<Note> notes;
  std::vector<Change> changes;  // every change of a channel's state, in merged order
  std::vector<Change> tempo;
  std::vector<Other> others;
  long controllers = 0, channelPressures = 0, keyPressures = 0, noteOnZero = 0;  // events seen
};

bool IsSustain(uint32_t head) {
  return (head >> 16 & 0xF0) == 0xB0 && (head >> 8 & 0xFF) == 64;
}
bool IsMeta(uint32_t head) {
  return head >> 16 == 0xFF;
}

// The master volume of a GS (41 10 42 12 40 00 04 vv cs F7) or XG
// (43 10 4C 00 00 04 vv F7) message, or -1.
int MasterVolume(std::string_view d) {
  if (d.size() == 10 && d.substr(0, 7) == std::string_view("\x41\x10\x42\x12\x40\x00\x04", 7) &&
      d[9] == '\xF7')
    return static_cast<uint8_t>(d[7]);
  if (d.size() == 8 && d.substr(0, 6) == std::string_view("\x43\x10\x4C\x00\x00\x04", 6) && d[7] == '\xF7')
    return static_cast<uint8_t>(d[6]);
  return -1;
}

// Whether exclusive data (the bytes after the length) reset the whole
// synthesizer, for any device number: GM or GM2 System On (7E dd 09 01/03
// F7), the GS reset (41 dd 42 12 40 00 7F 00 cs F7), XG System On
// (43 1n 4C 00 00 7E 00 F7).
bool IsSystemReset(std::string_view d) {
  auto at = [&](std::size_t i) { return static_cast<uint8_t>(d[i]); };
  if (d.size() == 5) return at(0) == 0x7E && at(2) == 0x09 && (at(3) == 0x01 || at(3) == 0x03) && at(4) == 0xF7;
  if (d.size() == 10)
    return at(0) == 0x41 && d.substr(2, 6) == std::string_view("\x42\x12\x40\x00\x7F\x00", 6) && at(9) == 0xF7;
  if (d.size() == 8)
    return at(0) == 0x43 && (at(1) & 0xF0) == 0x10 && d.substr(2, 6) == std::string_view("\x4C\x00\x00\x7E\x00\xF7", 6);
  return false;
}

// The volume of a Universal master volume message (7F 7F 04 01 00 vv F7), or -1.
int UniversalVolume(std::string_view d) {
  if (d.size() == 7 && d.substr(0, 5) == std::string_view("\x7F\x7F\x04\x01\x00", 5) && d[6] == '\xF7')
    return static_cast<uint8_t>(d[5]);
  return -1;
}

// The indices of the events in time order across all tracks, and at equal
// times in track order, then file order: the tracks' own runs merged pairwise.
std::vector<uint32_t> Merged(const SmfFile& file) {
  std::vector<uint32_t> runs(file.events.size()), next(runs.size());
  for (uint32_t i = 0; i < runs.size(); ++i) runs[i] = i;
  std::vector<uint32_t> bounds;
  for (const SmfTrack& t : file.tracks) bounds.push_back(t.begin);
  bounds.push_back(static_cast<uint32_t>(runs.size()));
  auto earlier = [&](uint32_t a, uint32_t b) { return file.events[a].time < file.events[b].time; };
  while (bounds.size() > 2) {
    std::vector<uint32_t> merged{0};
    for (std::size_t k = 0; k + 1 < bounds.size(); k += 2) {
      uint32_t mid = bounds[k + 1], end = k + 2 < bounds.size() ? bounds[k + 2] : mid;
      std::merge(runs.begin() + bounds[k], runs.begin() + mid, runs.begin() + mid, runs.begin() + end,
                 next.begin() + bounds[k], earlier);  // of equal times, the earlier run's first
      merged.push_back(end);
    }
    runs.swap(next);
    bounds.swap(merged);
  }
  return runs;
}

// The indices 0..n-1 ordered by their bucket (below `buckets`), in their
// own order within a bucket: a counting sort.
template <typename Bucket>
std::vector<uint32_t> ByBucket(std::size_t n, uint32_t buckets, Bucket bucket) {
  std::vector<uint32_t> next(buckets + 1);
  for (uint32_t i = 0; i < n; ++i) ++next[bucket(i) + 1];
  for (uint32_t b = 0; b < buckets; ++b) next[b + 1] += next[b];
  std::vector<uint32_t> out(n);
  for (uint32_t i = 0; i < n; ++i) out[next[bucket(i)]++] = i;
  return out;
}

// Sorts each run of `order` that `same` holds together by `before`.
template <typename Same, typename Before>
void SortRuns(std::vector<uint32_t>* order, Same same, Before before) {
  for (std::size_t i = 0; i < order->size();) {
    std::size_t j = i + 1;
    while (j < order->size() && same((*order)[i], (*order)[j])) ++j;
    if (j - i > 1) std::stable_sort(order->begin() + i, order->begin() + j, before);
    i = j;
  }
}

// Plays a file's merged stream into a Heard model.
class Listener {
 public:
  Listener(const SmfFile& file, std::vector<TrackRules> rules, RuleSet global, bool source)
      : file_(file), rules_(std::move(rules)), global_(global), source_(source) {}

  Heard Run() {
    const std::vector<uint32_t> merged = Merged(file_);
    // Room for the most there can be: pages never written cost nothing, and
    // the vectors never move as they grow.
    heard_.notes.reserve(merged.size() / 2);
    heard_.changes.reserve(merged.size());
    std::size_t tickChanges = 0;  // the first change made at tick_
    for (uint32_t i = 0; i < merged.size(); ++i) {
      const SmfEvent& e = file_.events[merged[i]];
      if (e.time != tick_) {
        MarkSounding(tickChanges);
        tickChanges = heard_.changes.size();
        for (int c = 0; c < 16; ++c) soundedBefore_[c] = Sounding(c);
      }
      tick_ = e.time;
      order_ = i;
      Event(e);
    }
    MarkSounding(tickChanges);
    uint64_t end = 0;
    for (const SmfTrack& t : file_.tracks) end = std::max(end, t.endTime);
    for (Note& note : heard_.notes)
      if (note.end == kOpen) note.end = end;
    return std::move(heard_);
  }

 private:
  const TrackRules& RulesOf(const SmfEvent& e) const { return rules_[e.track]; }

  // A change is made while a note sounds when its channel sounds before its
  // tick and once all the events of the tick are done: a note that ends at
  // that tick does not hear it, and one that starts there hears it as the
  // state it starts with.
  void MarkSounding(std::size_t first) {
    for (std::size_t k = first; k < heard_.changes.size(); ++k) {
      int c = heard_.changes[k].channel;
      heard_.changes[k].sounding = soundedBefore_[c] && Sounding(c);
    }
  }

  void Event(const SmfEvent& e) {
    if (e.status < 0xF0) {
      bool oneByte = (e.status & 0xF0) == 0xC0 || (e.status & 0xF0) == 0xD0;
      if (e.d1 >= 0x80 || (!oneByte && e.d2 >= 0x80)) {
        // Raw, as no player takes it; a controller 79 goes like the
        // converter's own deletion marker.
        bool marker = source_ && (e.status & 0xF0) == 0xB0 && e.d1 == 79;
        AddOther(Head(e.status, e.d1, e.d2), std::string_view(), marker, -1);
      } else {
        ChannelEvent(e);
      }
    } else if (e.status == 0xFF) {
      std::string_view data = file_.DataOf(e);
      if (e.type == 0x51 && data.size() == 3) {
        int tempo = static_cast<uint8_t>(data[0]) << 16 | static_cast<uint8_t>(data[1]) << 8 |
                    static_cast<uint8_t>(data[2]);
        heard_.tempo.push_back({tick_, order_, 0, tempo, 0, false});
        return;
      }
      bool text = e.type >= 0x01 && e.type <= 0x0E && !(e.type == 0x03 && e.track == 0);
      // The converter may add empty text events to carry a delta time
      // longer than one quantity holds.
      bool allowed = source_ ? global_[Rule::kDeltext] && text : e.type == 0x01 && data.empty();
      AddOther(Head(0xFF, e.type, 0), data, allowed, -1);
    } else if (e.status == 0xF0 || e.status == 0xF7) {
      std::string_view data = file_.DataOf(e);
      AddOther(Head(e.status, 0, 0), data, false, source_ && global_[Rule::kUseuex] ? MasterVolume(data) : -1);
      if (e.status == 0xF0 && IsSystemReset(data))
        for (int c = 0; c < 16; ++c) ResetChannel(c);
    }
    // Any other status has no place in a track and is not heard.
  }

  static uint32_t Head(int status, int a, int b) {
    return uint32_t(status) << 16 | uint32_t(a) << 8 | uint32_t(b);
  }

  void AddOther(uint32_t head, std::string_view data, bool mayGo, int volume) {
    heard_.others.push_back({tick_, head, data, mayGo, volume});
  }

  void ChannelEvent(const SmfEvent& e) {
    const int c = e.status & 0x0F;
    switch (e.status & 0xF0) {
      case 0x80:
        NoteOff(c, e.d1);
        break;
      case 0x90:
        if (e.d2 == 0) {
          ++heard_.noteOnZero;
          NoteOff(c, e.d1);
        } else {
          NoteOn(c, e.d1, e.d2);
        }
        break;
      case 0xA0:
        ++heard_.keyPressures;
        if (!RulesOf(e).delkp) Set(c, kKeyPressure + e.d1, e.d2);
        break;
      case 0xB0:
        Control(e, c, e.d1, e.d2);
        break;
      case 0xC0:
        Set(c, kProgram, e.d1);
        break;
      case 0xD0:
        ++heard_.channelPressures;
        if (!RulesOf(e).delcp) Set(c, kChannelPressure, e.d1);
        break;
      default:
        ++heard_.controllers;
        Set(c, kBend, e.d1 | e.d2 << 7);
        break;
    }
  }

  void Control(const SmfEvent& e, int c, int n, int v) {
    if (n == 64) {
      // With p the pedal goes; it comes back pressed at the end of a track
      // that ends while it holds notes. The spans tell whether all sounds.
      AddOther(Head(e.status, n, v), std::string_view(), RulesOf(e).p, -1);
      Pedal(c, v >= 64);
      return;
    }
    ++heard_.controllers;
    if (n == 79 && v == 0) return;  // the converter's own deletion marker may be gone
    switch (n) {
      case 96:
      case 97:
        Increment(c, n == 96 ? 1 : -1);
        return;
      case 120:
        EndAll(c);
        return;
      case 121:
        ResetControllers(c);
        return;
      case 123:
        ReleaseAll(c);
        return;
    }
    if (n >= 124) ReleaseAll(c);
    Set(c, n, v);
    if (n == 6 || n == 38) DataEntry(c, n == 6, v);
    if (n >= 98 && n <= 101) chosen_[c] = n >= 100 ? Chosen::kRpn : Chosen::kNrpn;
  }

  void Set(int c, uint32_t param, int value) {
    if (state_[c].Set(param, value))
      heard_.changes.push_back({tick_, order_, param, value, static_cast<uint8_t>(c), false});
  }

  // The data entry parameter that CC 101/100 (RPN) or 99/98 (NRPN) chose
  // last; a part never set counts as 0. None before any, or for RPN 127/127.
  bool Selected(int c, uint32_t* param) const {
    if (chosen_[c] == Chosen::kNone) return false;
    bool nrpn = chosen_[c] == Chosen::kNrpn;
    int msb = std::max(0, state_[c].Get(nrpn ? 99 : 101));
    int lsb = std::max(0, state_[c].Get(nrpn ? 98 : 100));
    if (!nrpn && msb == 127 && lsb == 127) return false;
    *param = kParameter | (nrpn ? kNrpn : 0) | uint32_t(msb << 7 | lsb);
    return true;
  }

  void DataEntry(int c, bool msbPart, int v) {
    uint32_t param;
    if (!Selected(c, &param)) return;
    int old = state_[c].Get(param);
    int msb = old == kUnset ? 0xFF : old >> 8;
    int lsb = old == kUnset ? 0xFF : old & 0xFF;
    Set(c, param, msbPart ? v << 8 | lsb : msb << 8 | v);
  }

  // CC 96/97: the parameter's 14-bit value one up or down.
  void Increment(int c, int step) {
    uint32_t param;
    if (!Selected(c, &param)) return;
    int old = state_[c].Get(param);
    int value = old == kUnset ? 0 : ((old >> 8) & 0x7F) << 7 | (old & 0x7F);
    value = std::clamp(value + step, 0, 16383);
    Set(c, param, (value >> 7) << 8 | (value & 0x7F));
  }

  // CC 121, as the MIDI recommended practice has it: modulation 0,
  // expression 127, the pedals up, pitch bend centred, the pressures 0 and
  // no parameter number selected for data entry.
  void ResetControllers(int c) {
    Set(c, 1, 0);
    Set(c, 11, 127);
    for (int n = 65; n <= 67; ++n) Set(c, n, 0);
    Pedal(c, false);
    Set(c, kBend, 8192);
    Set(c, kChannelPressure, 0);
    for (int k = 0; k < 128; ++k) Set(c, kKeyPressure + k, 0);
    chosen_[c] = Chosen::kNone;
  }

  // A system reset: the channel as at the start, every parameter unset
  // (each player has its own defaults), the pedal up, no parameter number
  // selected.
  void ResetChannel(int c) {
    for (uint32_t param : state_[c].SetParams()) Set(c, param, kUnset);
    Pedal(c, false);
    chosen_[c] = Chosen::kNone;
  }

  bool Sounding(int c) const { return down_[c] + held_[c] > 0; }

  // Per (channel, key): the notes with their key down, oldest first, and
  // those the pedal holds.
  struct KeyNotes {
    std::vector<uint32_t> down;
    std::size_t first = 0;  // the oldest of `down`
    std::vector<uint32_t> held;
  };

  void End(uint32_t note) { heard_.notes[note].end = tick_; }

  void EndHeld(int c, KeyNotes& k) {
    for (uint32_t note : k.held) End(note);
    held_[c] -= static_cast<long>(k.held.size());
    k.held.clear();
  }

  void NoteOn(int c, int key, int velocity) {
    KeyNotes& k = keys_[c * 128 + key];
    EndHeld(c, k);
    k.down.push_back(static_cast<uint32_t>(heard_.notes.size()));
    ++down_[c];
    heard_.notes.push_back({tick_, kOpen, state_[c].hash, order_, static_cast<uint8_t>(c),
                            static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)});
  }

  void NoteOff(int c, int key) {
    KeyNotes& k = keys_[c * 128 + key];
    if (k.first == k.down.size()) return;  // no note of that key is down
    uint32_t note = k.down[k.first++];
    if (k.first == k.down.size()) {
      k.down.clear();
      k.first = 0;
    }
    --down_[c];
    if (pedal_[c]) {
      k.held.push_back(note);
      ++held_[c];
    } else {
      End(note);
    }
  }

  void Pedal(int c, bool down) {
    if (pedal_[c] == down) return;
    pedal_[c] = down;
    if (down || held_[c] == 0) return;
    for (int key = 0; key < 128; ++key) EndHeld(c, keys_[c * 128 + key]);
  }

  // CC 123-127: every key let go, as by note-offs.
  void ReleaseAll(int c) {
    for (int key = 0; key < 128 && down_[c] > 0; ++key) {
      KeyNotes& k = keys_[c * 128 + key];
      while (k.first < k.down.size()) NoteOff(c, key);
    }
  }

  // CC 120: every note of the channel ends, the pedal's too.
  void EndAll(int c) {
    for (int key = 0; key < 128; ++key) {
      KeyNotes& k = keys_[c * 128 + key];
      for (std::size_t i = k.first; i < k.down.size(); ++i) End(k.down[i]);
      k.down.clear();
      k.first = 0;
      EndHeld(c, k);
    }
    down_[c] = 0;
  }

  const SmfFile& file_;
  const std::vector<TrackRules> rules_;  // by track
  const RuleSet global_;
  const bool source_;  // allowances are marked on the source's events
  uint64_t tick_ = 0;
  uint32_t order_ = 0;
  ChannelState state_[16];
  enum class Chosen : uint8_t { kNone, kRpn, kNrpn };
  Chosen chosen_[16] = {};  // the kind of parameter data entry applies to
  bool pedal_[16] = {};
  long down_[16] = {}, held_[16] = {};
  bool soundedBefore_[16] = {};  // the channel sounded before tick_
  std::vector<KeyNotes> keys_ = std::vector<KeyNotes>(16 * 128);
  Heard heard_;
};

// ---- Naming what differs

std::string Hex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size() && i < 12; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", static_cast<uint8_t>(bytes[i]));
    out += buf;
  }
  return bytes.size() > 12 ? out + " ..." : out;
}

std::string ParamName(uint32_t param) {
  if (param < 128) return "controller " + std::to_string(param);
  if (param == kBend) return "pitch bend";
  if (param == kProgram) return "program";
  if (param == kChannelPressure) return "channel pressure";
  if (param < kPlain) return "key pressure of key " + std::to_string(param - kKeyPressure);
  uint32_t number = param & 0x3FFF;
  return std::string(param & kNrpn ? "NRPN " : "RPN ") + std::to_string(number >> 7) + "/" +
         std::to_string(number & 0x7F);
}

std::string ValueText(uint32_t param, int value) {
  if (value == kUnset) return "unset";
  if (param < kParameter) return std::to_string(value);
  auto part = [](int v) { return v == 0xFF ? std::string("-") : std::to_string(v); };
  return part(value >> 8) + "/" + part(value & 0xFF);
}

std::string OtherText(const Other& o) {
  const unsigned status = o.head >> 16, a = o.head >> 8 & 0xFF, b = o.head & 0xFF;
  char head[24];
  if (IsSustain(o.head)) {
    std::snprintf(head, sizeof head, "sustain %02X 40 %02X", status, b);
  } else if (IsMeta(o.head)) {
    std::snprintf(head, sizeof head, "meta FF %02X", a);
  } else if (status == 0xF0 || status == 0xF7) {
    std::snprintf(head, sizeof head, "exclusive %02X", status);
  } else {
    std::snprintf(head, sizeof head, "event %02X %02X %02X", status, a, b);
  }
  return o.data.empty() ? std::string(head) : std::string(head) + " " + Hex(o.data);
}

// ---- The comparison

constexpr uint32_t kNone = ~0u;

// Where a difference is, and what differs: indices into the lists of the
// source (a) and of the result (b), kNone where a side has nothing.
struct Spot {
  uint64_t tick;
  int channel;  // 1-16, 0 for none
  int key;      // -1 for none
  uint32_t a, b;
};

using Differences = std::vector<VerifyDifference>;

bool Before(const Spot& x, const Spot& y) {
  return std::tie(x.tick, x.channel, x.key) < std::tie(y.tick, y.channel, y.key);
}

// Counts `spots`, then keeps only the first ones in time order: no more can
// be among the differences shown.
void KeepFirst(std::vector<Spot>* spots, long* count) {
  *count += static_cast<long>(spots->size());
  std::size_t n = std::min(spots->size(), kShown);
  std::partial_sort(spots->begin(), spots->begin() + static_cast<std::ptrdiff_t>(n), spots->end(), Before);
  spots->resize(n);
}

void Say(const Spot& s, std::string text, Differences* out) {
  out->push_back({s.tick, s.channel, s.key, std::move(text)});
}

using State = std::map<uint32_t, int>;

// The state of each given note's channel at its note-on, replayed from the
// file's changes.
std::vector<State> StatesAt(const Heard& h, const std::vector<uint32_t>& notes) {
  std::vector<std::size_t> byOrder(notes.size());
  for (std::size_t k = 0; k < byOrder.size(); ++k) byOrder[k] = k;
  std::sort(byOrder.begin(), byOrder.end(),
            [&](std::size_t x, std::size_t y) { return h.notes[notes[x]].order < h.notes[notes[y]].order; });
  State channels[16];
  std::vector<State> out(notes.size());
  std::size_t next = 0;
  for (std::size_t k : byOrder) {
    const Note& note = h.notes[notes[k]];
    for (; next < h.changes.size() && h.changes[next].order < note.order; ++next)
      channels[h.changes[next].channel][h.changes[next].param] = h.changes[next].value;
    out[k] = channels[note.channel];
  }
  return out;
}

int ValueIn(const State& state, uint32_t param) {
  auto found = state.find(param);
  return found == state.end() ? kUnset : found->second;
}

std::string StateText(const State& src, const State& res) {
  std::vector<uint32_t> params;
  for (const State* state : {&src, &res})
    for (const auto& entry : *state) params.push_back(entry.first);
  std::sort(params.begin(), params.end());
  params.erase(std::unique(params.begin(), params.end()), params.end());
  std::string first;
  long more = 0;
  for (uint32_t p : params) {
    int s = ValueIn(src, p), r = ValueIn(res, p);
    if (s == r) continue;
    if (first.empty()) {
      first = "note-on hears " + ParamName(p) + " = " + ValueText(p, r) + " instead of " + ValueText(p, s);
    } else {
      ++more;
    }
  }
  if (first.empty()) return "note-on hears another controller state";
  return more ? first + " (and " + std::to_string(more) + " more)" : first;
}

// Note indices in (channel, key, start, velocity, order) order. The notes
// stand in the order of their note-ons, and so of their starts.
std::vector<uint32_t> ByKey(const std::vector<Note>& notes) {
  std::vector<uint32_t> out =
      ByBucket(notes.size(), 16 * 128, [&](uint32_t i) { return notes[i].channel * 128u + notes[i].key; });
  SortRuns(
      &out,
      [&](uint32_t x, uint32_t y) {
        return notes[x].channel == notes[y].channel && notes[x].key == notes[y].key &&
               notes[x].start == notes[y].start;
      },
      [&](uint32_t x, uint32_t y) { return notes[x].velocity < notes[y].velocity; });
  return out;
}

Spot NoteSpot(const Note& n, uint32_t a, uint32_t b) {
  return {n.start, n.channel + 1, n.key, a, b};
}

// Notes are paired by channel, key, start and velocity, in order; of the
// rest, a lost note and an added one of the same key make a moved note.
void CompareNotes(const Heard& src, const Heard& res, VerifyCounts* c, Differences* out) {
  const std::vector<uint32_t> s = ByKey(src.notes), r = ByKey(res.notes);
  c->notes = static_cast<long>(s.size());
  std::vector<Spot> lost, added, moved, spans, states;
  std::vector<uint32_t> keyLost, keyAdded;  // unmatched, of one (channel, key)
  auto settle = [&] {
    std::size_t pairs = std::min(keyLost.size(), keyAdded.size());
    for (std::size_t k = 0; k < keyLost.size(); ++k) {
      uint32_t b = k < pairs ? keyAdded[k] : kNone;
      (k < pairs ? moved : lost).push_back(NoteSpot(src.notes[keyLost[k]], keyLost[k], b));
    }
    for (std::size_t k = pairs; k < keyAdded.size(); ++k)
      added.push_back(NoteSpot(res.notes[keyAdded[k]], kNone, keyAdded[k]));
    keyLost.clear();
    keyAdded.clear();
  };
  auto pitch = [](const Note& n) { return n.channel * 128 + n.key; };
  auto key = [](const Note& n) { return std::make_tuple(n.channel, n.key, n.start, n.velocity); };
  int current = -1;
  for (std::size_t i = 0, j = 0; i < s.size() || j < r.size();) {
    const Note* x = i < s.size() ? &src.notes[s[i]] : nullptr;
    const Note* y = j < r.size() ? &res.notes[r[j]] : nullptr;
    int next = std::min(x ? pitch(*x) : 1 << 30, y ? pitch(*y) : 1 << 30);
    if (next != current) settle();
    current = next;
    if (x && (!y || key(*x) < key(*y))) {
      keyLost.push_back(s[i++]);
    } else if (!x || key(*y) < key(*x)) {
      keyAdded.push_back(r[j++]);
    } else {
      if (x->end != y->end) spans.push_back(NoteSpot(*x, s[i], r[j]));
      if (x->state != y->state) states.push_back(NoteSpot(*x, s[i], r[j]));
      ++i;
      ++j;
    }
  }
  settle();

  KeepFirst(&lost, &c->notesLost);
  for (const Spot& p : lost)
    Say(p, "note-on (velocity " + std::to_string(src.notes[p.a].velocity) + ") is missing from the result",
        out);
  KeepFirst(&added, &c->notesAdded);
  for (const Spot& p : added)
    Say(p, "note-on (velocity " + std::to_string(res.notes[p.b].velocity) + ") is not in the source", out);
  KeepFirst(&moved, &c->notesMoved);
  for (const Spot& p : moved) {
    const Note& n = res.notes[p.b];
    Say(p,
        "note-on (velocity " + std::to_string(src.notes[p.a].velocity) + ") comes at tick " +
            std::to_string(n.start) + " with velocity " + std::to_string(n.velocity),
        out);
  }
  KeepFirst(&spans, &c->spans);
  for (const Spot& p : spans)
    Say(p,
        "sounds until tick " + std::to_string(res.notes[p.b].end) + " instead of " +
            std::to_string(src.notes[p.a].end),
        out);
  KeepFirst(&states, &c->stateAtNoteOn);
  std::vector<uint32_t> srcNotes, resNotes;
  for (const Spot& p : states) {
    srcNotes.push_back(p.a);
    resNotes.push_back(p.b);
  }
  std::vector<State> before = StatesAt(src, srcNotes), after = StatesAt(res, resNotes);
  for (std::size_t k = 0; k < states.size(); ++k) Say(states[k], StateText(before[k], after[k]), out);
}

// The changes that count, in (channel, param, tick) order: at one tick only
// the last value, and none to the value already in effect. With
// `soundingOnly`, only those made while the channel sounds.
std::vector<Change> Normalised(const std::vector<Change>& changes, int initial, bool soundingOnly) {
  // The changes stand in merged order: sort them by channel and parameter,
  // data entry parameters sharing one bucket until their runs are sorted.
  std::vector<uint32_t> order = ByBucket(changes.size(), 16 * (kPlain + 1), [&](uint32_t i) {
    return changes[i].channel * (kPlain + 1) + std::min(changes[i].param, kPlain);
  });
  auto group = [&](uint32_t i) { return std::make_pair(changes[i].channel, changes[i].param); };
  SortRuns(
      &order,
      [&](uint32_t x, uint32_t y) {
        return changes[x].channel == changes[y].channel && changes[x].param >= kPlain &&
               changes[y].param >= kPlain;
      },
      [&](uint32_t x, uint32_t y) { return changes[x].param < changes[y].param; });
  std::vector<Change> out;
  int effect = initial;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Change& ch = changes[order[k]];
    if (k == 0 || group(order[k - 1]) != group(order[k])) effect = initial;
    bool lastAtTick = k + 1 == order.size() || group(order[k + 1]) != group(order[k]) ||
                      changes[order[k + 1]].tick != ch.tick;
    if (!lastAtTick || ch.value == effect) continue;
    effect = ch.value;
    if (ch.sounding || !soundingOnly) out.push_back(ch);
  }
  return out;
}

// Two normalised change lists, change by change.
void CompareChangeLists(const std::vector<Change>& s, const std::vector<Change>& r, bool tempo, long* count,
                        Differences* out) {
  auto key = [](const Change& x) { return std::make_tuple(x.channel, x.param, x.tick); };
  auto spot = [&](const Change& x, uint32_t a, uint32_t b) {
    bool keyed = !tempo && x.param >= kKeyPressure && x.param < kPlain;
    return Spot{x.tick, tempo ? 0 : x.channel + 1, keyed ? static_cast<int>(x.param - kKeyPressure) : -1, a,
                b};
  };
  std::vector<Spot> spots;
  for (uint32_t i = 0, j = 0; i < s.size() || j < r.size();) {
    if (j == r.size() || (i < s.size() && key(s[i]) < key(r[j]))) {
      spots.push_back(spot(s[i], i, kNone));
      ++i;
    } else if (i == s.size() || key(r[j]) < key(s[i])) {
      spots.push_back(spot(r[j], kNone, j));
      ++j;
    } else {
      if (s[i].value != r[j].value) spots.push_back(spot(s[i], i, j));
      ++i;
      ++j;
    }
  }
  KeepFirst(&spots, count);
  for (const Spot& p : spots) {
    const Change& x = p.a != kNone ? s[p.a] : r[p.b];
    std::string what = tempo ? "tempo" : ParamName(x.param);
    std::string when = tempo ? "" : " while the channel sounds";
    if (p.b == kNone) {
      Say(p, what + " change to " + ValueText(x.param, x.value) + when + " is missing", out);
    } else if (p.a == kNone) {
      Say(p, what + " changes to " + ValueText(x.param, x.value) + when + ", which the source does not", out);
    } else {
      Say(p,
          what + " changes to " + ValueText(x.param, r[p.b].value) + " instead of " +
              ValueText(x.param, x.value) + when,
          out);
    }
  }
}

bool OtherBefore(const Other& x, const Other& y) {
  return std::tie(x.tick, x.head, x.data) < std::tie(y.tick, y.head, y.data);
}

Spot OtherSpot(const Other& o, uint32_t a, uint32_t b) {
  unsigned status = o.head >> 16;
  return {o.tick, status < 0xF0 ? static_cast<int>(status & 0x0F) + 1 : 0, -1, a, b};
}

// Exclusive, meta and sustain events as multisets of the whole file. Of
// equal events of the source, those that may go are taken as gone first.
void CompareOthers(const Heard& src, const Heard& res, VerifyCounts* c, Differences* out) {
  std::vector<Other> s = src.others, r = res.others;
  std::sort(s.begin(), s.end(), OtherBefore);
  std::sort(r.begin(), r.end(), OtherBefore);
  std::vector<Spot> spots;
  std::vector<uint32_t> gone, added;  // master volume messages that may have been rewritten, and candidates
  for (std::size_t i = 0, j = 0; i < s.size() || j < r.size();) {
    const Other& first = (j == r.size() || (i < s.size() && !OtherBefore(r[j], s[i]))) ? s[i] : r[j];
    std::size_t i0 = i, j0 = j;
    long mayGo = 0, mayAdd = 0;
    for (; i < s.size() && !OtherBefore(first, s[i]); ++i) mayGo += s[i].mayGo;
    for (; j < r.size() && !OtherBefore(first, r[j]); ++j) mayAdd += r[j].mayGo;
    long lacking = static_cast<long>(i - i0) - static_cast<long>(j - j0);
    long allowed = std::clamp(lacking, 0L, mayGo);
    long allowedAdded = std::clamp(-lacking, 0L, mayAdd);
    bool meta = first.head >> 16 == 0xFF;
    (IsSustain(first.head) ? c->sustainGone : meta ? c->textsGone : c->controllersGone) += allowed;
    (IsSustain(first.head) ? c->sustainAdded : c->timeCarriers) += allowedAdded;
    for (uint32_t k = static_cast<uint32_t>(i0 + allowed); k < i0 + std::max(lacking, 0L); ++k) {
      if (first.volume >= 0) {
        gone.push_back(k);
      } else {
        spots.push_back(OtherSpot(first, k, kNone));
      }
    }
    for (uint32_t k = static_cast<uint32_t>(j0 + allowedAdded); k < j0 + std::max(-lacking, 0L); ++k) {
      if (UniversalVolume(first.data) >= 0) {
        added.push_back(k);
      } else {
        spots.push_back(OtherSpot(first, kNone, k));
      }
    }
  }
  // A master volume of the source against a Universal one at the same tick
  // with the same status and volume.
  auto rewriteKey = [](const Other& o, int volume) { return std::make_tuple(o.tick, o.head, volume); };
  std::sort(gone.begin(), gone.end(), [&](uint32_t x, uint32_t y) {
    return rewriteKey(s[x], s[x].volume) < rewriteKey(s[y], s[y].volume);
  });
  std::sort(added.begin(), added.end(), [&](uint32_t x, uint32_t y) {
    return rewriteKey(r[x], UniversalVolume(r[x].data)) < rewriteKey(r[y], UniversalVolume(r[y].data));
  });
  for (std::size_t i = 0, j = 0; i < gone.size() || j < added.size();) {
    const Other* x = i < gone.size() ? &s[gone[i]] : nullptr;
    const Other* y = j < added.size() ? &r[added[j]] : nullptr;
    if (x && (!y || rewriteKey(*x, x->volume) < rewriteKey(*y, UniversalVolume(y->data)))) {
      spots.push_back(OtherSpot(*x, gone[i++], kNone));
    } else if (!x || rewriteKey(*y, UniversalVolume(y->data)) < rewriteKey(*x, x->volume)) {
      spots.push_back(OtherSpot(*y, kNone, added[j++]));
    } else {
      ++c->sysexRewritten;
      ++i;
      ++j;
    }
  }
  KeepFirst(&spots, &c->other);
  for (const Spot& p : spots)
    Say(p,
        p.b == kNone ? OtherText(s[p.a]) + " is missing from the result"
                     : OtherText(r[p.b]) + " is not in the source",
        out);
}

// The header, and each track's end.
void CompareFiles(const SmfFile& s, const SmfFile& r, VerifyCounts* c, Differences* out) {
  auto say = [&](uint64_t tick, const std::string& text, long* count) {
    ++*count;
    out->push_back({tick, 0, -1, text});
  };
  auto changed = [&](const char* what, int before, int after, long* count) {
    if (before != after)
      say(0,
          std::string("the header's ") + what + " is " + std::to_string(after) + " instead of " +
              std::to_string(before),
          count);
  };
  changed("format", s.format, r.format, &c->tempo);
  changed("division", s.division, r.division, &c->tempo);
  for (std::size_t t = 0; t < std::max(s.tracks.size(), r.tracks.size()); ++t) {
    std::string track = "track " + std::to_string(t);
    if (t >= r.tracks.size()) {
      say(0, track + " is missing from the result", &c->other);
    } else if (t >= s.tracks.size()) {
      say(0, track + " is not in the source", &c->other);
    } else if (!r.tracks[t].hasEnd) {
      say(r.tracks[t].endTime, track + " has no end-of-track event", &c->other);
    } else if (r.tracks[t].endTime != s.tracks[t].endTime) {
      say(s.tracks[t].endTime,
          track + " ends at tick " + std::to_string(r.tracks[t].endTime) + " instead of " +
              std::to_string(s.tracks[t].endTime),
          &c->other);
    }
  }
}

// The rules each track was converted with.
std::vector<TrackRules> RulesByTrack(const VerifyRules& rules, std::size_t tracks) {
  std::vector<TrackRules> out;
  for (std::size_t t = 0; t < tracks; ++t) {
    RuleSet r = rules.OfTrack(t);
    out.push_back({r[Rule::kDelcp], r[Rule::kDelkp], r[Rule::kP]});
  }
  return out;
}

long Fewer(long before, long after) {
  return std::max(0L, before - after);
}

}  // namespace

VerifyResult VerifyConversion(const std::string& source, const std::string& result,
                              const VerifyRules& rules) {
  VerifyResult out;
  out.source = source;
  out.result = result;
  SmfFile before, after;
  std::string error;
  if (!ReadSmf(source, &before, &error)) {
    out.error = source + ": " + error;
    return out;
  }
  const Heard src =
      Listener(before, RulesByTrack(rules, before.tracks.size()), rules.file, true).Run();
  std::vector<SmfEvent>().swap(before.events);  // heard: only the bytes and the tracks are needed now
  if (!ReadSmf(result, &after, &error)) {
    out.error = result + ": " + error;
    return out;
  }
  const Heard res =
      Listener(after, RulesByTrack(rules, after.tracks.size()), rules.file, false).Run();
  std::vector<SmfEvent>().swap(after.events);
  VerifyCounts& c = out.counts;
  Differences& d = out.differences;
  CompareNotes(src, res, &c, &d);
  CompareChangeLists(Normalised(src.changes, kUnset, true), Normalised(res.changes, kUnset, true), false,
                     &c.changes, &d);
  CompareChangeLists(Normalised(src.tempo, kDefaultTempo, false), Normalised(res.tempo, kDefaultTempo, false),
                     true, &c.tempo, &d);
  CompareOthers(src, res, &c, &d);
  CompareFiles(before, after, &c, &d);
  c.controllersGone = Fewer(src.controllers, res.controllers);
  c.channelPressureGone = Fewer(src.channelPressures, res.channelPressures);
  c.keyPressureGone = Fewer(src.keyPressures, res.keyPressures);
  c.noteOffsAsNoteOn = Fewer(res.noteOnZero, src.noteOnZero);
  std::stable_sort(d.begin(), d.end(), [](const VerifyDifference& x, const VerifyDifference& y) {
    return std::tie(x.tick, x.channel, x.key) < std::tie(y.tick, y.channel, y.key);
  });
  if (d.size() > kShown) d.resize(kShown);
  return out;
}

std::string VerifyDifferenceLine(const VerifyDifference& d) {
  std::string out = "tick " + std::to_string(d.tick);
  if (d.channel) out += ", channel " + std::to_string(d.channel);
  if (d.key >= 0) out += ", key " + std::to_string(d.key);
  return out + ": " + d.text;
}

const VerifyCountField kVerifyCountFields[] = {
    {"notes", &VerifyCounts::notes, "notes", false},
    {"notesLost", &VerifyCounts::notesLost, "lost", false},
    {"notesAdded", &VerifyCounts::notesAdded, "added", false},
    {"notesMoved", &VerifyCounts::notesMoved, "moved", false},
    {"spans", &VerifyCounts::spans, "sounding for another span", false},
    {"stateAtNoteOn", &VerifyCounts::stateAtNoteOn, "starting with another controller state", false},
    {"changesWhileSounding", &VerifyCounts::changes, "changes while sounding differ", false},
    {"tempo", &VerifyCounts::tempo, "tempo map or header differences", false},
    {"other", &VerifyCounts::other, "other events differ", false},
    {"controllersGone", &VerifyCounts::controllersGone, "controller events fewer", true},
    {"channelPressureGone", &VerifyCounts::channelPressureGone, "channel pressure gone", true},
    {"keyPressureGone", &VerifyCounts::keyPressureGone, "key pressure gone", true},
    {"sustainGone", &VerifyCounts::sustainGone, "sustain events gone", true},
    {"sustainAdded", &VerifyCounts::sustainAdded, "pedals pressed again at a track's end", true},
    {"timeCarriers", &VerifyCounts::timeCarriers, "empty texts carrying long delta times", true},
    {"textsGone", &VerifyCounts::textsGone, "texts gone", true},
    {"sysexRewritten", &VerifyCounts::sysexRewritten, "master volume as Universal SysEx", true},
    {"noteOffsAsNoteOn", &VerifyCounts::noteOffsAsNoteOn, "note-offs as note-on velocity 0", true},
};
const std::size_t kVerifyCountFieldCount = sizeof kVerifyCountFields / sizeof kVerifyCountFields[0];

std::string VerifyText(const VerifyResult& v) {
  std::string out = "verify " + v.source + " -> " + v.result + ": ";
  if (!v.error.empty()) return out + "FAILED (" + v.error + ")\n";
  out += v.Failed() ? "FAILED\n" : "ok\n";
  std::string line = "  " + std::to_string(v.counts.notes) + " notes", allowed;
  for (std::size_t i = 0; i < kVerifyCountFieldCount; ++i) {
    const VerifyCountField& f = kVerifyCountFields[i];
    long n = v.counts.*f.count;
    if (n && f.count != &VerifyCounts::notes) (f.allowed ? allowed : line) += ", " + std::to_string(n) + " " + f.text;
  }
  out += line + "\n";
  for (const VerifyDifference& d : v.differences) out += "    ! " + VerifyDifferenceLine(d) + "\n";
  if (!allowed.empty()) out += "  allowed: " + allowed.substr(2) + "\n";
  return out;
}

}  // namespace velmora
