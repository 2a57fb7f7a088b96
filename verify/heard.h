// What a listener hands the comparison for each tick: the note-ons, the
// notes' ends, the changes of a channel's state and of the tempo, and the
// events that are not sound; and how the parameters of a state are numbered.
#ifndef VELMORA_VERIFY_HEARD_H
#define VELMORA_VERIFY_HEARD_H

#include <cstdint>
#include <string>

namespace velmora::verify {

// The parameters of a channel's state. Controllers are 0-127; a data entry
// parameter is kParameter | 1 << 14 for NRPN | its 14-bit number, and its
// value is msb << 8 | lsb, 0xFF for a part never set.
constexpr uint32_t kBend = 128, kProgram = 129, kChannelPressure = 130, kKeyPressure = 256;
constexpr uint32_t kPlain = kKeyPressure + 128;
constexpr uint32_t kParameter = 0x10000, kNrpn = 0x4000;
constexpr int kUnset = -1;
constexpr int kDefaultTempo = 500000;

// The rules of a track that change what is heard of it.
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
  // Heard: a note of the channel sounds before its tick and after it, or
  // the release of one that ended may still sound.
  bool sounding;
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

inline bool IsSustain(uint32_t head) {
  return (head >> 16 & 0xF0) == 0xB0 && (head >> 8 & 0xFF) == 64;
}
inline bool IsMeta(uint32_t head) {
  return head >> 16 == 0xFF;
}

}  // namespace velmora::verify

#endif
