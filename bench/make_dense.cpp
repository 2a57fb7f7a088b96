// Writes a dense Standard MIDI File for the benchmarks: format 1 (format 0
// for one track), the given number of tracks of notes, controllers, pitch bend, pressure and sustain,
// from a fixed seed, until the file reaches the given size.
//   make_dense OUT.mid TRACKS MEGABYTES
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Xorshift needs a nonzero state: from 0 each step would give 0 again. The tracks draw from this
// one sequence in turn, so changing one draw changes all that follows it.
uint32_t state = 20261220;
uint32_t Next() {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}
// From 0 to n - 1. n must be above 0, since it is the divisor.
int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

// Groups of 7 bits are collected lowest first and written highest first, with the top bit set on
// each byte but the last: 200 becomes 81 48. Five bytes hold any 32-bit value.
void VarLen(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[5];
  int n = 0;
  bytes[n++] = v & 0x7F;
  while (v >>= 7) bytes[n++] = 0x80 | (v & 0x7F);
  while (n) out.push_back(bytes[--n]);
}

void Event(std::vector<uint8_t>& out, uint32_t delta, std::initializer_list<int> bytes) {
  VarLen(out, delta);
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
}

// The size is tested before each event, so a track can pass `bytes` by part of an event, and then
// by the closing note-offs and end mark.
std::vector<uint8_t> Track(int index, std::size_t bytes) {
  std::vector<uint8_t> t;
  int c = index % 16;
  std::string name = "Track " + std::to_string(index);
  // The length fits in one byte of a variable-length number: the longest name, "Track 65534", has
  // 11 characters.
  Event(t, 0, {0xFF, 0x03, static_cast<int>(name.size())});
  t.insert(t.end(), name.begin(), name.end());
  int volume = 100;
  bool pedal = false;
  std::vector<int> sounding;
  while (t.size() < bytes) {
    int roll = Below(100);
    // About three events in four share the time of the one before.
    uint32_t delta = Below(4) == 0 ? Below(240) : 0;
    if (roll < 30) {
      int key = 36 + Below(60);
      Event(t, delta, {0x90 | c, key, 40 + Below(80)});
      sounding.push_back(key);
    } else if (roll < 55 && !sounding.empty()) {
      int i = Below(static_cast<int>(sounding.size()));
      Event(t, delta, {Below(2) ? 0x80 | c : 0x90 | c, sounding[i], Below(2) ? 64 : 0});
      sounding.erase(sounding.begin() + i);
    } else if (roll < 70) {
      // The value changes about one time in three, so many controller events repeat it.
      if (Below(3) == 0) volume = 60 + Below(60);
      Event(t, delta, {0xB0 | c, Below(2) ? 7 : 11, volume});
    } else if (roll < 82) {
      Event(t, delta, {0xE0 | c, Below(128), 0x40 + Below(8)});
    } else if (roll < 90) {
      Event(t, delta, {0xD0 | c, Below(128)});
    } else if (roll < 94) {
      Event(t, delta, {0xA0 | c, 36 + Below(60), Below(128)});
    } else if (roll < 98) {
      pedal = !pedal;
      Event(t, delta, {0xB0 | c, 64, pedal ? 127 : 0});
    } else {
      Event(t, delta, {0xB0 | c, 1, Below(128)});
    }
  }
  // Keys still listed are released here, before the end-of-track event that has to come last.
  for (int key : sounding) Event(t, 0, {0x80 | c, key, 0});
  Event(t, 0, {0xFF, 0x2F, 0x00});
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_dense OUT.mid TRACKS MEGABYTES\n");
    return 2;
  }
  int tracks = std::atoi(argv[2]);
  double megabytes = std::atof(argv[3]);
  std::size_t perTrack = static_cast<std::size_t>(megabytes * 1024 * 1024 / tracks);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || tracks < 1 || tracks > 65535) return 1;
  // Numbers are big-endian. The last two bytes, 0x01E0, give 480 ticks per quarter note.
  uint8_t header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<uint8_t>(tracks == 1 ? 0 : 1),
                        static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks), 0x01, 0xE0};
  std::fwrite(header, 1, sizeof header, f);
  for (int i = 0; i < tracks; ++i) {
    std::vector<uint8_t> t = Track(i, perTrack);
    // The chunk's length goes before its data, so the track is built whole in memory first.
    uint32_t n = static_cast<uint32_t>(t.size());
    uint8_t head[8] = {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                       static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    std::fwrite(head, 1, sizeof head, f);
    std::fwrite(t.data(), 1, t.size(), f);
  }
  // fclose writes what is still buffered, so a full disk may show only here.
  return std::fclose(f) == 0 ? 0 : 1;
}
