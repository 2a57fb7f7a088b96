#include "verify/verify.h"

#include <algorithm>
#include <cstdio>
#include <deque>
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
// The longest release a synthesizer gives a note after its end: 8000
// timecents, the most a SoundFont release may take (2^(8000/1200) s).
constexpr double kReleaseAllowanceUs = 101593667.0;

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

// A note-on heard at the tick being compared.
struct NoteStart {
  uint32_t id;     // the note's number in its file
  uint32_t order;  // its note-on's place in the merged stream
  uint64_t state;  // the hash of its channel's state at its note-on
  uint8_t channel, key, velocity;
};

// A note's id while its note-on's tick is compared; then the comparison
// tags it (below kNewNote), and its end is told with the tag.
constexpr uint32_t kNewNote = 0x80000000u;
constexpr uint32_t kUnpaired = kNewNote - 1;  // the tag of a note whose end does not matter

// A note that ends at the tick being compared.
struct NoteEnd {
  uint32_t id;
  uint64_t tick;
};

// A parameter taking a new value (the tempo map uses param 0 of channel 0).
struct Change {
  uint32_t order;
  uint32_t param;
  int value;
  int old;  // the value before
  uint8_t channel;
  bool sounding;  // a note of the channel sounds before its tick and after it
};

// An event that is not sound: exclusive (head F0/F7 << 16), meta (FF << 16 |
// type << 8), sustain (Bn 40 vv), or a channel event with a bad data byte.
struct Other {
  uint64_t tick;
  uint32_t head;
  std::string data;
  bool mayGo;  // a rule that was on may have removed it (in the source) or added it (in the result)
  int volume;  // a GS/XG master volume under useuex: its volume, else -1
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

  void Event(const SmfEvent& e, std::string_view data) {
    ++order_;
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
      if (e.type == 0x51 && data.size() == 3) {
        int tempo = static_cast<uint8_t>(data[0]) << 16 | static_cast<uint8_t>(data[1]) << 8 |
                    static_cast<uint8_t>(data[2]);
        tempo_.push_back({order_, 0, tempo, kUnset, 0, false});
        SetTempo(tempo);
        return;
      }
      bool text = e.type >= 0x01 && e.type <= 0x0E && !(e.type == 0x03 && e.track == 0);
      // The converter may add empty text events to carry a delta time
      // longer than one quantity holds.
      bool allowed = source_ ? global_[Rule::kDeltext] && text : e.type == 0x01 && data.empty();
      AddOther(Head(0xFF, e.type, 0), data, allowed, -1);
    } else if (e.status == 0xF0 || e.status == 0xF7) {
      AddOther(Head(e.status, 0, 0), data, false, source_ && global_[Rule::kUseuex] ? MasterVolume(data) : -1);
      if (e.status == 0xF0 && IsSystemReset(data))
        for (int c = 0; c < 16; ++c) ResetChannel(c);
    }
    // Any other status has no place in a track and is not heard.
  }

  // A change is made while a note sounds when its channel sounds before its
  // tick and once all the events of the tick are done: a note that ends at
  // that tick does not hear it, and one that starts there hears it as the
  // state it starts with.
  void EndTick() {
    for (Change& ch : changes_)
      ch.sounding = (soundedBefore_[ch.channel] && Sounding(ch.channel)) || InRelease(ch.channel);
    for (int c = 0; c < 16; ++c) soundedBefore_[c] = Sounding(c);
  }

  // The notes of one channel and key still sounding end with the file, at `end`.
  void EndFile(uint64_t end, int pitch) {
    tick_ = end;
    KeyNotes& k = keys_[pitch];
    for (std::size_t i = k.first; i < k.down.size(); ++i) End(pitch / 128, k.down[i]);
    for (uint32_t note : k.held) End(pitch / 128, note);
    k = KeyNotes();
  }

  // What the tick brought; the caller clears them.
  std::vector<NoteStart> noteOns_;
  std::vector<NoteEnd> noteEnds_;
  std::vector<Change> changes_;  // every change of a channel's state, in merged order
  std::vector<Change> tempo_;
  std::vector<Other> others_;
  void ClearTick() {
    noteOns_.clear();
    noteEnds_.clear();
    changes_.clear();
    tempo_.clear();
    others_.clear();
  }

  // Gives the note `id` of this tick, on channel and key `pitch`, the tag
  // its end is told with from now on.
  void Retag(int pitch, uint32_t id, uint32_t tag) {
    KeyNotes& k = keys_[pitch];
    for (std::vector<uint32_t>* notes : {&k.down, &k.held}) {
      for (auto n = notes->rbegin(); n != notes->rend(); ++n) {
        if (*n == id) {
          *n = tag;
          return;
        }
      }
    }
    for (NoteEnd& end : noteEnds_) {
      if (end.id == id) {
        end.id = tag;
        return;
      }
    }
  }

  // The state of a channel at the note-on whose place is `order`, in the
  // tick just ended: its state now, less the changes of the tick after it.
  std::map<uint32_t, int> StateAt(int c, uint32_t order) const {
    std::map<uint32_t, int> state;
    for (uint32_t param : state_[c].SetParams()) state[param] = state_[c].Get(param);
    for (auto ch = changes_.rbegin(); ch != changes_.rend() && ch->order > order; ++ch) {
      if (ch->channel != c) continue;
      if (ch->old == kUnset) {
        state.erase(ch->param);
      } else {
        state[ch->param] = ch->old;
      }
    }
    return state;
  }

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

  void ChannelEvent(const SmfEvent& e) {
    const int c = e.status & 0x0F;
    switch (e.status & 0xF0) {
      case 0x80:
        NoteOff(c, e.d1);
        break;
      case 0x90:
        if (e.d2 == 0) {
          ++noteOnZero;
          NoteOff(c, e.d1);
        } else {
          NoteOn(c, e.d1, e.d2);
        }
        break;
      case 0xA0:
        ++keyPressures;
        if (!RulesOf(e).delkp) Set(c, kKeyPressure + e.d1, e.d2);
        break;
      case 0xB0:
        Control(e, c, e.d1, e.d2);
        break;
      case 0xC0:
        Set(c, kProgram, e.d1);
        break;
      case 0xD0:
        ++channelPressures;
        if (!RulesOf(e).delcp) Set(c, kChannelPressure, e.d1);
        break;
      default:
        ++controllers;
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
    ++controllers;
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
    // The coarse part of controllers 1 to 31 sets their fine part (32 above)
    // to 0; data entry (6 and 38) goes by the parameter numbers.
    if (n >= 1 && n <= 31 && n != 6 && state_[c].Get(n + 32) != kUnset) Set(c, n + 32, 0);
    if (n == 6 || n == 38) DataEntry(c, n == 6, v);
    if (n >= 98 && n <= 101) chosen_[c] = n >= 100 ? Chosen::kRpn : Chosen::kNrpn;
  }

  void Set(int c, uint32_t param, int value) {
    int old = state_[c].Get(param);
    if (state_[c].Set(param, value)) changes_.push_back({order_, param, value, old, static_cast<uint8_t>(c), false});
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

  void End(int c, uint32_t note) {
    noteEnds_.push_back({note, tick_});
    releaseFrom_[c] = now_;
  }

  // A note of the channel has ended so lately that its release may still
  // sound: a change is heard in it.
  bool InRelease(int c) const { return releaseFrom_[c] >= 0 && now_ - releaseFrom_[c] < kReleaseAllowanceUs; }

  // Microseconds a tick: through the tempo, or SMPTE frames and ticks a frame.
  void SetTempo(int usPerQuarter) {
    if (division_ & 0x8000) {
      int frames = -static_cast<int8_t>(division_ >> 8), ticks = division_ & 0xFF;
      usPerTick_ = frames > 0 && ticks > 0 ? 1e6 / (frames * ticks) : 0.0;
    } else {
      usPerTick_ = division_ > 0 ? static_cast<double>(usPerQuarter) / division_ : 0.0;
    }
  }

  void EndHeld(int c, KeyNotes& k) {
    for (uint32_t note : k.held) End(c, note);
    held_[c] -= static_cast<long>(k.held.size());
    k.held.clear();
  }

  void NoteOn(int c, int key, int velocity) {
    // A note the pedal holds goes on sounding beside the new one, until the
    // pedal's release: a synthesizer keeps its voice.
    KeyNotes& k = keys_[c * 128 + key];
    const uint32_t id = kNewNote | (nextNote_++ & ~kNewNote);
    k.down.push_back(id);
    ++down_[c];
    ++notes;
    noteOns_.push_back({id, order_, state_[c].hash, static_cast<uint8_t>(c), static_cast<uint8_t>(key),
                        static_cast<uint8_t>(velocity)});
  }

  void NoteOff(int c, int key) {
    KeyNotes& k = keys_[c * 128 + key];
    if (k.first == k.down.size()) return;  // no note of that key is down
    uint32_t note = k.down[k.first++];
    if (k.first == k.down.size()) {
      k.down.clear();
      k.first = 0;
    } else if (k.first >= 64 && 2 * k.first >= k.down.size()) {
      // A key that always sounds: the notes ended go, so that it holds only those sounding.
      k.down.erase(k.down.begin(), k.down.begin() + static_cast<std::ptrdiff_t>(k.first));
      k.first = 0;
    }
    --down_[c];
    if (pedal_[c]) {
      k.held.push_back(note);
      ++held_[c];
    } else {
      End(c, note);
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
      for (std::size_t i = k.first; i < k.down.size(); ++i) End(c, k.down[i]);
      k.down.clear();
      k.first = 0;
      EndHeld(c, k);
    }
    down_[c] = 0;
  }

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

constexpr uint64_t kOpen = ~uint64_t{0};  // the end of a note still sounding

// The kinds of difference, in the order the report takes those of one place.
enum Category { kLost, kAdded, kMoved, kSpans, kStates, kChanges, kTempo, kOthers, kFiles };

// The first differences in time order (tick, channel, key): only so many
// are kept, and a difference is worded only when it is kept.
class FirstDifferences {
 public:
  template <typename Fill>
  void Add(uint64_t tick, int channel, int key, Category category, Fill fill) {
    Entry e{tick, channel, key, category, seq_++, {}};
    if (kept_.size() == kShown && !Before(e, kept_.back())) return;
    e.d.tick = tick;
    e.d.channel = channel;
    e.d.key = key;
    fill(&e.d);
    kept_.insert(std::upper_bound(kept_.begin(), kept_.end(), e, Before), std::move(e));
    if (kept_.size() > kShown) kept_.pop_back();
  }
  std::vector<VerifyDifference> Take() {
    std::vector<VerifyDifference> out;
    for (Entry& e : kept_) out.push_back(std::move(e.d));
    return out;
  }

 private:
  struct Entry {
    uint64_t tick;
    int channel, key;
    Category category;
    uint64_t seq;
    VerifyDifference d;
  };
  static bool Before(const Entry& x, const Entry& y) {
    return std::tie(x.tick, x.channel, x.key, x.category, x.seq) <
           std::tie(y.tick, y.channel, y.key, y.category, y.seq);
  }
  std::vector<Entry> kept_;
  uint64_t seq_ = 0;
};

VerifyParam ParamOf(uint32_t param) {
  if (param < 128) return {VerifyParam::kController, static_cast<int>(param)};
  if (param == kBend) return {VerifyParam::kPitchBend, 0};
  if (param == kProgram) return {VerifyParam::kProgram, 0};
  if (param == kChannelPressure) return {VerifyParam::kChannelPressure, 0};
  if (param < kPlain) return {VerifyParam::kKeyPressure, static_cast<int>(param - kKeyPressure)};
  return {param & kNrpn ? VerifyParam::kNrpn : VerifyParam::kRpn, static_cast<int>(param & 0x3FFF)};
}

// The bytes of an event that is not sound.
std::string EventBytes(const Other& o) {
  const unsigned status = o.head >> 16;
  std::string out(1, static_cast<char>(status));
  if (status == 0xFF) {
    out += static_cast<char>(o.head >> 8 & 0xFF);
  } else if (status < 0xF0) {
    out += static_cast<char>(o.head >> 8 & 0xFF);
    if ((status & 0xE0) != 0xC0) out += static_cast<char>(o.head & 0xFF);
  }
  return out + o.data;
}

// The values in effect of one file's parameters, per channel.
class Effects {
 public:
  explicit Effects(int initial) : initial_(initial), plain_(16 * kPlain, initial) {}
  int& Of(int channel, uint32_t param) {
    if (param < kPlain) return plain_[channel * kPlain + param];
    return params_.try_emplace({channel, param}, initial_).first->second;
  }

 private:
  int initial_;
  std::vector<int> plain_;
  std::map<std::pair<int, uint32_t>, int> params_;
};

// The changes of one tick that count, in (channel, param) order: of each
// parameter only the last value, and none to the value already in effect.
// With `soundingOnly`, only those made while the channel sounds.
std::vector<Change> Normalised(const std::vector<Change>& changes, Effects* effects, bool soundingOnly) {
  std::vector<uint32_t> order(changes.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  auto group = [&](uint32_t i) { return std::make_pair(changes[i].channel, changes[i].param); };
  std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return group(x) < group(y); });
  std::vector<Change> out;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k + 1 < order.size() && group(order[k + 1]) == group(order[k])) continue;
    const Change& ch = changes[order[k]];
    int& effect = effects->Of(ch.channel, ch.param);
    if (ch.value == effect) continue;
    effect = ch.value;
    if (ch.sounding || !soundingOnly) out.push_back(ch);
  }
  return out;
}

bool OtherBefore(const Other& x, const Other& y) {
  return std::tie(x.head, x.data) < std::tie(y.head, y.data);
}

int OtherChannel(const Other& o) {
  unsigned status = o.head >> 16;
  return status < 0xF0 ? static_cast<int>(status & 0x0F) + 1 : 0;
}

// Two files heard at once, compared tick by tick.
class Comparison {
 public:
  Comparison(VerifyCounts* counts) : c_(counts) {}

  // Both files have heard the events of `tick`.
  void Tick(uint64_t tick, Listener& src, Listener& res) {
    if (!src.noteOns_.empty() || !res.noteOns_.empty()) CompareNoteOns(tick, src, res);
    for (const NoteEnd& end : src.noteEnds_) Ended(end, true);
    for (const NoteEnd& end : res.noteEnds_) Ended(end, false);
    if (!src.changes_.empty() || !res.changes_.empty())
      CompareChanges(tick, Normalised(src.changes_, &srcEffects_, true),
                     Normalised(res.changes_, &resEffects_, true), false, &c_->changes);
    if (!src.tempo_.empty() || !res.tempo_.empty())
      CompareChanges(tick, Normalised(src.tempo_, &srcTempo_, false), Normalised(res.tempo_, &resTempo_, false),
                     true, &c_->tempo);
    if (!src.others_.empty() || !res.others_.empty()) CompareOthers(src.others_, res.others_);
    src.ClearTick();
    res.ClearTick();
  }

  // Both files have ended: the notes never paired are lost or added.
  void Finish() {
    for (std::size_t pitch = 0; pitch < pools_.size(); ++pitch) {
      const Pool& pool = pools_[pitch];
      const int channel = static_cast<int>(pitch / 128) + 1, key = static_cast<int>(pitch % 128);
      c_->notesLost += static_cast<long>(pool.lost.size()) + pool.lostMore;
      c_->notesAdded += static_cast<long>(pool.added.size()) + pool.addedMore;
      for (const Unpaired& n : pool.lost)
        first_.Add(n.tick, channel, key, kLost, [&](VerifyDifference* d) {
          d->kind = VerifyDifferenceKind::kNoteLost;
          d->velocity = n.velocity;
          d->text = "note-on (velocity " + std::to_string(n.velocity) + ") is missing from the result";
        });
      for (const Unpaired& n : pool.added)
        first_.Add(n.tick, channel, key, kAdded, [&](VerifyDifference* d) {
          d->kind = VerifyDifferenceKind::kNoteAdded;
          d->velocity = n.velocity;
          d->text = "note-on (velocity " + std::to_string(n.velocity) + ") is not in the source";
        });
    }
  }

  // The header, and each track's end.
  void CompareFiles(const SmfMergedWalk& s, const SmfMergedWalk& r) {
    auto say = [&](uint64_t tick, Category category, long* count, auto fill) {
      ++*count;
      first_.Add(tick, 0, -1, category, fill);
    };
    auto header = [&](VerifyDifferenceKind kind, const char* what, int before, int after) {
      if (before == after) return;
      say(0, kFiles, &c_->tempo, [&](VerifyDifference* d) {
        d->kind = kind;
        d->sourceValue = before;
        d->resultValue = after;
        d->text = std::string("the header's ") + what + " is " + std::to_string(after) + " instead of " +
                  std::to_string(before);
      });
    };
    header(VerifyDifferenceKind::kHeaderFormat, "format", s.header().format, r.header().format);
    header(VerifyDifferenceKind::kHeaderDivision, "division", s.header().division, r.header().division);
    const std::vector<SmfTrack>&a = s.tracks(), &b = r.tracks();
    for (std::size_t t = 0; t < std::max(a.size(), b.size()); ++t) {
      const std::string track = "track " + std::to_string(t);
      auto trackSays = [&](uint64_t tick, VerifyDifferenceKind kind, std::string text) {
        say(tick, kFiles, &c_->other, [&](VerifyDifference* d) {
          d->kind = kind;
          d->track = static_cast<int>(t);
          if (kind == VerifyDifferenceKind::kTrackEnd) {
            d->sourceTick = a[t].endTime;
            d->resultTick = b[t].endTime;
          }
          d->text = track + text;
        });
      };
      if (t >= b.size()) {
        trackSays(0, VerifyDifferenceKind::kTrackMissing, " is missing from the result");
      } else if (t >= a.size()) {
        trackSays(0, VerifyDifferenceKind::kTrackAdded, " is not in the source");
      } else if (!b[t].hasEnd) {
        trackSays(b[t].endTime, VerifyDifferenceKind::kTrackWithoutEnd, " has no end-of-track event");
      } else if (b[t].endTime != a[t].endTime) {
        trackSays(a[t].endTime, VerifyDifferenceKind::kTrackEnd,
                  " ends at tick " + std::to_string(b[t].endTime) + " instead of " + std::to_string(a[t].endTime));
      }
    }
  }

  std::vector<VerifyDifference> Differences() { return first_.Take(); }

 private:
  // A note of one file with no partner at its start, waiting for one of the
  // other file on its key: a lost and an added note of one key make a
  // moved note. Each key keeps the first few in full and counts the rest,
  // which come later than those and so are never among the first shown.
  struct Unpaired {
    uint64_t tick;
    uint8_t velocity;
  };
  struct Pool {
    std::deque<Unpaired> lost, added;
    long lostMore = 0, addedMore = 0;
  };
  // A note of the source and its partner in the result, until both end;
  // both are tagged with its slot.
  struct Pair {
    uint64_t start;
    uint8_t channel, key;
    uint64_t srcEnd = kOpen, resEnd = kOpen;
  };

  // Notes are paired by channel, key and velocity at their tick, in order.
  void CompareNoteOns(uint64_t tick, Listener& src, Listener& res) {
    const std::vector<NoteStart>&s = src.noteOns_, &r = res.noteOns_;
    auto key = [](const NoteStart& n) { return std::make_tuple(n.channel, n.key, n.velocity); };
    auto byKey = [&](const std::vector<NoteStart>& notes) {
      std::vector<uint32_t> order(notes.size());
      for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(),
                       [&](uint32_t x, uint32_t y) { return key(notes[x]) < key(notes[y]); });
      return order;
    };
    const std::vector<uint32_t> so = byKey(s), ro = byKey(r);
    for (std::size_t i = 0, j = 0; i < so.size() || j < ro.size();) {
      const NoteStart* x = i < so.size() ? &s[so[i]] : nullptr;
      const NoteStart* y = j < ro.size() ? &r[ro[j]] : nullptr;
      if (x && (!y || key(*x) < key(*y))) {
        src.Retag(x->channel * 128 + x->key, x->id, kUnpaired);
        Unpair(tick, *x, true);
        ++i;
      } else if (!x || key(*y) < key(*x)) {
        res.Retag(y->channel * 128 + y->key, y->id, kUnpaired);
        Unpair(tick, *y, false);
        ++j;
      } else {
        if (x->state != y->state) StateDiffers(tick, *x, *y, src, res);
        uint32_t slot;
        if (free_.empty()) {
          slot = static_cast<uint32_t>(pairs_.size());
          pairs_.emplace_back();
        } else {
          slot = free_.back();
          free_.pop_back();
        }
        pairs_[slot] = {tick, x->channel, x->key};
        src.Retag(x->channel * 128 + x->key, x->id, slot);
        res.Retag(y->channel * 128 + y->key, y->id, slot);
        ++i;
        ++j;
      }
    }
  }

  void Unpair(uint64_t tick, const NoteStart& n, bool lost) {
    Pool& pool = pools_[n.channel * 128 + n.key];
    std::deque<Unpaired>& partners = lost ? pool.added : pool.lost;
    long& partnersMore = lost ? pool.addedMore : pool.lostMore;
    if (partners.empty() && partnersMore == 0) {
      std::deque<Unpaired>& mine = lost ? pool.lost : pool.added;
      long& mineMore = lost ? pool.lostMore : pool.addedMore;
      if (mine.size() < kShown && mineMore == 0) {
        mine.push_back({tick, n.velocity});
      } else {
        ++mineMore;
      }
      return;
    }
    ++c_->notesMoved;
    if (partners.empty()) {
      --partnersMore;
      return;
    }
    const Unpaired other = partners.front();
    partners.pop_front();
    const Unpaired a = lost ? Unpaired{tick, n.velocity} : other, b = lost ? other : Unpaired{tick, n.velocity};
    first_.Add(a.tick, n.channel + 1, n.key, kMoved, [&](VerifyDifference* d) {
      d->kind = VerifyDifferenceKind::kNoteMoved;
      d->velocity = a.velocity;
      d->otherVelocity = b.velocity;
      d->resultTick = b.tick;
      d->text = "note-on (velocity " + std::to_string(a.velocity) + ") comes at tick " + std::to_string(b.tick) +
                " with velocity " + std::to_string(b.velocity);
    });
  }

  void StateDiffers(uint64_t tick, const NoteStart& x, const NoteStart& y, const Listener& src, const Listener& res) {
    ++c_->stateAtNoteOn;
    first_.Add(tick, x.channel + 1, x.key, kStates, [&](VerifyDifference* d) {
      const std::map<uint32_t, int> before = src.StateAt(x.channel, x.order), after = res.StateAt(y.channel, y.order);
      std::vector<uint32_t> params;
      for (const auto* state : {&before, &after})
        for (const auto& entry : *state) params.push_back(entry.first);
      std::sort(params.begin(), params.end());
      params.erase(std::unique(params.begin(), params.end()), params.end());
      auto value = [](const std::map<uint32_t, int>& state, uint32_t p) {
        auto found = state.find(p);
        return found == state.end() ? kUnset : found->second;
      };
      d->kind = VerifyDifferenceKind::kStateAtNoteOn;
      bool found = false;
      for (uint32_t p : params) {
        int a = value(before, p), b = value(after, p);
        if (a == b) continue;
        if (found) {
          ++d->more;
          continue;
        }
        found = true;
        d->param = ParamOf(p);
        d->sourceValue = a;
        d->resultValue = b;
        d->text = "note-on hears " + ParamName(p) + " = " + ValueText(p, b) + " instead of " + ValueText(p, a);
      }
      if (!found) d->text = "note-on hears another controller state";
      if (d->more) d->text += " (and " + std::to_string(d->more) + " more)";
    });
  }

  void Ended(const NoteEnd& end, bool source) {
    if (end.id >= kUnpaired) return;
    Pair& p = pairs_[end.id];
    (source ? p.srcEnd : p.resEnd) = end.tick;
    if (p.srcEnd == kOpen || p.resEnd == kOpen) return;
    if (p.srcEnd != p.resEnd) {
      ++c_->spans;
      first_.Add(p.start, p.channel + 1, p.key, kSpans, [&](VerifyDifference* d) {
        d->kind = VerifyDifferenceKind::kSpan;
        d->sourceTick = p.srcEnd;
        d->resultTick = p.resEnd;
        d->text = "sounds until tick " + std::to_string(p.resEnd) + " instead of " + std::to_string(p.srcEnd);
      });
    }
    free_.push_back(end.id);
  }

  // Two normalised change lists of one tick, change by change.
  void CompareChanges(uint64_t tick, const std::vector<Change>& s, const std::vector<Change>& r, bool tempo,
                      long* count) {
    auto key = [](const Change& x) { return std::make_pair(x.channel, x.param); };
    auto say = [&](const Change& x, VerifyDifferenceKind kind, int before, int after) {
      ++*count;
      bool keyed = !tempo && x.param >= kKeyPressure && x.param < kPlain;
      first_.Add(tick, tempo ? 0 : x.channel + 1, keyed ? static_cast<int>(x.param - kKeyPressure) : -1,
                 tempo ? kTempo : kChanges, [&](VerifyDifference* d) {
                   d->kind = kind;
                   d->param = tempo ? VerifyParam{VerifyParam::kTempo, 0} : ParamOf(x.param);
                   d->sourceValue = before;
                   d->resultValue = after;
                   std::string what = tempo ? "tempo" : ParamName(x.param);
                   std::string when = tempo ? "" : " while the channel sounds";
                   if (kind == VerifyDifferenceKind::kChangeMissing) {
                     d->text = what + " change to " + ValueText(x.param, before) + when + " is missing";
                   } else if (kind == VerifyDifferenceKind::kChangeAdded) {
                     d->text = what + " changes to " + ValueText(x.param, after) + when + ", which the source does not";
                   } else {
                     d->text = what + " changes to " + ValueText(x.param, after) + " instead of " +
                               ValueText(x.param, before) + when;
                   }
                 });
    };
    for (std::size_t i = 0, j = 0; i < s.size() || j < r.size();) {
      if (j == r.size() || (i < s.size() && key(s[i]) < key(r[j]))) {
        say(s[i], VerifyDifferenceKind::kChangeMissing, s[i].value, kUnset);
        ++i;
      } else if (i == s.size() || key(r[j]) < key(s[i])) {
        say(r[j], VerifyDifferenceKind::kChangeAdded, kUnset, r[j].value);
        ++j;
      } else {
        if (s[i].value != r[j].value) say(s[i], VerifyDifferenceKind::kChangeValue, s[i].value, r[j].value);
        ++i;
        ++j;
      }
    }
  }

  void SayOther(const Other& o, bool missing) {
    ++c_->other;
    first_.Add(o.tick, OtherChannel(o), -1, kOthers, [&](VerifyDifference* d) {
      d->kind = missing ? VerifyDifferenceKind::kEventMissing : VerifyDifferenceKind::kEventAdded;
      d->event = EventBytes(o);
      d->text = OtherText(o) + (missing ? " is missing from the result" : " is not in the source");
    });
  }

  // The exclusive, meta and sustain events of one tick as multisets. Of
  // equal events of the source, those that may go are taken as gone first.
  void CompareOthers(std::vector<Other>& s, std::vector<Other>& r) {
    std::sort(s.begin(), s.end(), OtherBefore);
    std::sort(r.begin(), r.end(), OtherBefore);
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
      (IsSustain(first.head) ? c_->sustainGone : meta ? c_->textsGone : c_->controllersGone) += allowed;
      (IsSustain(first.head) ? c_->sustainAdded : c_->timeCarriers) += allowedAdded;
      for (uint32_t k = static_cast<uint32_t>(i0 + allowed); k < i0 + std::max(lacking, 0L); ++k) {
        if (first.volume >= 0) {
          gone.push_back(k);
        } else {
          SayOther(s[k], true);
        }
      }
      for (uint32_t k = static_cast<uint32_t>(j0 + allowedAdded); k < j0 + std::max(-lacking, 0L); ++k) {
        if (UniversalVolume(first.data) >= 0) {
          added.push_back(k);
        } else {
          SayOther(r[k], false);
        }
      }
    }
    // A master volume of the source against a Universal one with the same
    // status and volume.
    auto rewriteKey = [](const Other& o, int volume) { return std::make_tuple(o.head, volume); };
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
        SayOther(s[gone[i++]], true);
      } else if (!x || rewriteKey(*y, UniversalVolume(y->data)) < rewriteKey(*x, x->volume)) {
        SayOther(r[added[j++]], false);
      } else {
        ++c_->sysexRewritten;
        ++i;
        ++j;
      }
    }
  }

  VerifyCounts* c_;
  FirstDifferences first_;
  std::vector<Pool> pools_ = std::vector<Pool>(16 * 128);  // by channel * 128 + key
  std::vector<Pair> pairs_;                                // by slot
  std::vector<uint32_t> free_;                             // slots of pairs_ free again
  Effects srcEffects_{kUnset}, resEffects_{kUnset}, srcTempo_{kDefaultTempo}, resTempo_{kDefaultTempo};
};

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

uint64_t EndOf(const SmfMergedWalk& walk) {
  uint64_t end = 0;
  for (const SmfTrack& t : walk.tracks()) end = std::max(end, t.endTime);
  return end;
}

}  // namespace

VerifyResult VerifyConversion(const std::string& source, const std::string& result,
                              const VerifyRules& rules) {
  VerifyResult out;
  out.source = source;
  out.result = result;
  SmfMergedWalk before, after;
  std::string error;
  if (!before.Open(source, &error)) {
    out.error = source + ": " + error;
    return out;
  }
  if (!after.Open(result, &error)) {
    out.error = result + ": " + error;
    return out;
  }
  Listener src(RulesByTrack(rules, before.tracks().size()), rules.file, true, before.header().division);
  Listener res(RulesByTrack(rules, after.tracks().size()), rules.file, false, after.header().division);
  Comparison comparison(&out.counts);
  SmfEvent a, b;
  std::string_view aData, bData;
  bool aLeft = before.Next(&a, &aData), bLeft = after.Next(&b, &bData);
  // Tick by tick: each file hears its events of the tick, then the two are compared.
  while (aLeft || bLeft) {
    const uint64_t tick = std::min(aLeft ? a.time : kOpen, bLeft ? b.time : kOpen);
    src.StartTick(tick);
    for (; aLeft && a.time == tick; aLeft = before.Next(&a, &aData)) src.Event(a, aData);
    src.EndTick();
    res.StartTick(tick);
    for (; bLeft && b.time == tick; bLeft = after.Next(&b, &bData)) res.Event(b, bData);
    res.EndTick();
    comparison.Tick(tick, src, res);
  }
  // The notes still sounding end with their file, key by key.
  for (int pitch = 0; pitch < 16 * 128; ++pitch) {
    src.EndFile(EndOf(before), pitch);
    res.EndFile(EndOf(after), pitch);
    comparison.Tick(0, src, res);
  }
  comparison.Finish();
  comparison.CompareFiles(before, after);
  VerifyCounts& c = out.counts;
  c.notes = src.notes;
  c.controllersGone = Fewer(src.controllers, res.controllers);
  c.channelPressureGone = Fewer(src.channelPressures, res.channelPressures);
  c.keyPressureGone = Fewer(src.keyPressures, res.keyPressures);
  c.noteOffsAsNoteOn = Fewer(res.noteOnZero, src.noteOnZero);
  out.differences = comparison.Differences();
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
