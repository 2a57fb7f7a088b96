/*
 * Turns one file's merged events into what each tick brings, gathered in the public vectors. For a
 * tick the caller runs StartTick, Event for its events, then EndTick, reads the vectors and calls
 * ClearTick; EndFile closes the notes left over. Event passes sound channel messages on to the
 * note, pedal and controller methods, and sets the rest down in others_ or tempo_. Changes of
 * state go through Set, which also logs the old value, so that StateAt can go back within the
 * tick. Notes move from a key's `down` to its `held` or straight to noteEnds_, with down_ and
 * held_ counting them by channel.
 */
#include "verify/listener.h"

#include <algorithm>

#include "verify/exclusive_messages.h"

namespace velmora::verify {

void Listener::Event(const SmfEvent& e, std::string_view data) {
  // Counted for events that are not heard too, so that `order` is a place in the merged stream.
  ++order_;
  if (e.status < 0xF0) {
    // Program change and channel pressure carry one data byte, so d2 is not judged for them.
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
      // Three bytes, highest first: 07 A1 20 gives 500000 microseconds a quarter.
      int tempo = static_cast<uint8_t>(data[0]) << 16 | static_cast<uint8_t>(data[1]) << 8 |
                  static_cast<uint8_t>(data[2]);
      // The new element starts zeroed, which leaves param and channel at the 0 the tempo map uses.
      Change& change = tempo_.emplace_back();
      change.order = order_;
      change.value = tempo;
      change.old = kUnset;
      // StartTick has already counted the time up to this tick at the old rate; the new one holds
      // from here.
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
    // Only an F0 event resets; the same bytes behind F7 are just noted.
    if (e.status == 0xF0 && IsSystemReset(data))
      for (int c = 0; c < 16; ++c) ResetChannel(c);
  }
  // Any other status has no place in a track and is not heard.
}

void Listener::EndTick() {
  // Judged once the tick's events are all in. A channel whose last note ended in this tick still
  // counts through InRelease, with 0 microseconds gone.
  for (Change& ch : changes_)
    ch.sounding = (soundedBefore_[ch.channel] && Sounding(ch.channel)) || InRelease(ch.channel);
  // Must follow the loop above, which needs the values from the tick before.
  for (int c = 0; c < 16; ++c) soundedBefore_[c] = Sounding(c);
}

void Listener::EndFile(uint64_t end, int pitch) {
  tick_ = end;
  // `pitch` is channel * 128 + key: 1340 is channel 10 (from 0), key 60.
  KeyNotes& k = keys_[pitch];
  for (std::size_t i = k.first; i < k.down.size(); ++i) End(pitch / 128, k.down[i]);
  for (uint32_t note : k.held) End(pitch / 128, note);
  k = KeyNotes();
}

void Listener::ClearTick() {
  noteOns_.clear();
  noteEnds_.clear();
  changes_.clear();
  tempo_.clear();
  others_.clear();
}

void Listener::Retag(int pitch, uint32_t id, uint32_t tag) {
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

std::map<uint32_t, int> Listener::StateAt(int c, uint32_t order) const {
  std::map<uint32_t, int> state;
  for (uint32_t param : state_[c].SetParams()) state[param] = state_[c].Get(param);
  // Undone from the newest back, so a parameter changed twice ends at its earliest old value:
  // after 10 to 20 to 30, the steps give 20, then 10. It needs changes_ not yet cleared.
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

void Listener::ChannelEvent(const SmfEvent& e) {
  const int c = e.status & 0x0F;
  switch (e.status & 0xF0) {
    case 0x80:
      NoteOff(c, e.d1);
      break;
    case 0x90:
      // A note-on with velocity 0 is a note-off in MIDI.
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
      // The low seven bits come first: data 00 40 gives 8192, the centre ResetControllers sets.
      Set(c, kBend, e.d1 | e.d2 << 7);
      break;
  }
}

void Listener::Control(const SmfEvent& e, int c, int n, int v) {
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
  // The mode messages 124 to 127 let the keys go as 123 does, but are also kept as state.
  if (n >= 124) ReleaseAll(c);
  Set(c, n, v);
  // The coarse part of controllers 1 to 31 sets their fine part (32 above)
  // to 0; data entry (6 and 38) goes by the parameter numbers.
  if (n >= 1 && n <= 31 && n != 6 && state_[c].Get(n + 32) != kUnset) Set(c, n + 32, 0);
  if (n == 6 || n == 38) DataEntry(c, n == 6, v);
  if (n >= 98 && n <= 101) chosen_[c] = n >= 100 ? Chosen::kRpn : Chosen::kNrpn;
}

// Builds the key that the data entry is stored under: RPN 0/1 gives 0x10001, NRPN 1/8 gives
// 0x14088.
bool Listener::Selected(int c, uint32_t* param) const {
  if (chosen_[c] == Chosen::kNone) return false;
  bool nrpn = chosen_[c] == Chosen::kNrpn;
  int msb = std::max(0, state_[c].Get(nrpn ? 99 : 101));
  int lsb = std::max(0, state_[c].Get(nrpn ? 98 : 100));
  if (!nrpn && msb == 127 && lsb == 127) return false;
  *param = kParameter | (nrpn ? kNrpn : 0) | uint32_t(msb << 7 | lsb);
  return true;
}

void Listener::DataEntry(int c, bool msbPart, int v) {
  uint32_t param;
  if (!Selected(c, &param)) return;
  int old = state_[c].Get(param);
  // The part not being set keeps its value, or 0xFF if never set: MSB 2 alone stores 0x02FF, then
  // LSB 5 makes it 0x0205.
  int msb = old == kUnset ? 0xFF : old >> 8;
  int lsb = old == kUnset ? 0xFF : old & 0xFF;
  Set(c, param, msbPart ? v << 8 | lsb : msb << 8 | v);
}

void Listener::Increment(int c, int step) {
  uint32_t param;
  if (!Selected(c, &param)) return;
  int old = state_[c].Get(param);
  int value = old == kUnset ? 0 : ((old >> 8) & 0x7F) << 7 | (old & 0x7F);
  // Stepped as one 14-bit number, so the low part carries: 0x027F is 383, one up is 384, stored as
  // 0x0300. At either end of the range the value stays.
  value = std::clamp(value + step, 0, 16383);
  Set(c, param, (value >> 7) << 8 | (value & 0x7F));
}

void Listener::ResetControllers(int c) {
  Set(c, 1, 0);
  Set(c, 11, 127);
  for (int n = 65; n <= 67; ++n) Set(c, n, 0);
  // The sustain pedal is kept in pedal_, not in the state, and lifting it must end the notes it
  // held.
  Pedal(c, false);
  Set(c, kBend, 8192);
  Set(c, kChannelPressure, 0);
  for (int k = 0; k < 128; ++k) Set(c, kKeyPressure + k, 0);
  chosen_[c] = Chosen::kNone;
}

// Notes whose key is down go on through a reset; only those the pedal held end.
void Listener::ResetChannel(int c) {
  for (uint32_t param : state_[c].SetParams()) Set(c, param, kUnset);
  Pedal(c, false);
  chosen_[c] = Chosen::kNone;
}

void Listener::SetTempo(int usPerQuarter) {
  if (division_ & 0x8000) {
    // The high byte is the negative frame rate: 0xE728 means 25 frames of 40 ticks, so 1000
    // microseconds a tick whatever the tempo. A zero in either part stops the clock instead of
    // dividing by zero.
    int frames = -static_cast<int8_t>(division_ >> 8), ticks = division_ & 0xFF;
    usPerTick_ = frames > 0 && ticks > 0 ? 1e6 / (frames * ticks) : 0.0;
  } else {
    usPerTick_ = division_ > 0 ? static_cast<double>(usPerQuarter) / division_ : 0.0;
  }
}

void Listener::EndHeld(int c, KeyNotes& k) {
  for (uint32_t note : k.held) End(c, note);
  held_[c] -= static_cast<long>(k.held.size());
  k.held.clear();
}

void Listener::NoteOn(int c, int key, int velocity) {
  // A note the pedal holds goes on sounding beside the new one, until the
  // pedal's release: a synthesizer keeps its voice.
  KeyNotes& k = keys_[c * 128 + key];
  // The top bit keeps new ids apart from the tags, which lie below kNewNote; the mask keeps the
  // counter out of that bit.
  const uint32_t id = kNewNote | (nextNote_++ & ~kNewNote);
  k.down.push_back(id);
  ++down_[c];
  ++notes;
  NoteStart& start = noteOns_.emplace_back();
  start.id = id;
  start.order = order_;
  // Taken now, so changes later in the same tick are not in it.
  start.state = state_[c].hash;
  start.channel = static_cast<uint8_t>(c);
  start.key = static_cast<uint8_t>(key);
  start.velocity = static_cast<uint8_t>(velocity);
}

void Listener::NoteOff(int c, int key) {
  KeyNotes& k = keys_[c * 128 + key];
  if (k.first == k.down.size()) return;  // no note of that key is down
  // The oldest note of the key ends first. Moving `first` on avoids shifting the vector at each
  // note-off.
  uint32_t note = k.down[k.first++];
  // Ended entries are dropped once they number at least 64 and half the list: of 200, at the
  // 100th. Each erase thus moves no more notes than it removes.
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

void Listener::Pedal(int c, bool down) {
  // A pedal event that repeats the present position must not release anything.
  if (pedal_[c] == down) return;
  pedal_[c] = down;
  if (down || held_[c] == 0) return;
  for (int key = 0; key < 128; ++key) EndHeld(c, keys_[c * 128 + key]);
}

void Listener::ReleaseAll(int c) {
  // Going through NoteOff keeps the counts right and leaves the notes sounding in `held` while the
  // pedal is down.
  for (int key = 0; key < 128 && down_[c] > 0; ++key) {
    KeyNotes& k = keys_[c * 128 + key];
    while (k.first < k.down.size()) NoteOff(c, key);
  }
}

void Listener::EndAll(int c) {
  // Unlike ReleaseAll this passes over the pedal: both lists of each key end at once, while pedal_
  // stays as it is.
  for (int key = 0; key < 128; ++key) {
    KeyNotes& k = keys_[c * 128 + key];
    for (std::size_t i = k.first; i < k.down.size(); ++i) End(c, k.down[i]);
    k.down.clear();
    k.first = 0;
    EndHeld(c, k);
  }
  down_[c] = 0;
}

}  // namespace velmora::verify
