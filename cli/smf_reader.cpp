/*
 * Loads a whole MIDI file into one string, checks its header chunk, then walks the chunks behind
 * it and turns each MTrk chunk into a list of events with absolute times. A track is read through
 * a bounded cursor passed by value, so damage inside one chunk cannot shift the place where the
 * next is looked for. A failed read shows only in the cursor's ok flag, to be tested before the
 * values read are used.
 */
#include "cli/smf_reader.h"

#include <fstream>
#include <iterator>

namespace velmora {

namespace {

// Reads within [pos, end) of one chunk; `ok` turns false at the first read
// past the end and stays so.
struct Cursor {
  const std::string& bytes;
  std::size_t pos;
  std::size_t end;
  bool ok = true;

  uint8_t Byte() {
    if (pos >= end) {
      ok = false;
      return 0;
    }
    return static_cast<uint8_t>(bytes[pos++]);
  }
  // Seven bits a byte, high group first: 81 48 gives 1 * 128 + 72 = 200. At the end of the chunk
  // the number returned means nothing; only ok tells.
  uint32_t VarLen() {
    uint32_t value = 0;
    for (int i = 0; i < 5 && ok; ++i) {  // a padded quantity may run past four bytes
      uint8_t b = Byte();
      value = (value << 7) | (b & 0x7F);
      if (b < 0x80) return value;
    }
    ok = false;
    return value;
  }
  std::string Take(uint32_t count) {
    // Tested against what is left, since pos + count could wrap where size_t has 32 bits. A length
    // too long takes nothing, not the remainder.
    if (count > end - pos) {
      ok = false;
      return std::string();
    }
    std::string out = bytes.substr(pos, count);
    pos += count;
    return out;
  }
};

uint32_t Big(const std::string& bytes, std::size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

SmfTrack ReadTrack(Cursor in) {
  SmfTrack track;
  uint64_t time = 0;
  uint8_t running = 0;  // channel running status; 0 when there is none
  while (in.pos < in.end) {
    time += in.VarLen();
    uint8_t first = in.Byte();
    if (!in.ok) break;
    SmfEvent event{time, first, std::string()};
    if (first < 0x80) {
      if (running == 0) break;  // a data byte with no status to take: the track cannot be read on
      event.status = running;
      event.data.push_back(static_cast<char>(first));
    }
    uint8_t s = event.status;
    if (s < 0xF0) {
      if (s >= 0x80) running = s;
      // One data byte for C0-DF, otherwise two; a byte already taken under running status counts
      // towards them.
      std::size_t want = (s >= 0xC0 && s < 0xE0) ? 1 : 2;
      while (event.data.size() < want && in.ok) event.data.push_back(static_cast<char>(in.Byte()));
    } else if (s == 0xFF) {
      event.data.push_back(static_cast<char>(in.Byte()));
      uint32_t length = in.VarLen();
      event.data += in.Take(length);
      if (in.ok && static_cast<uint8_t>(event.data[0]) == 0x2F) {
        track.hasEnd = true;
        track.endTime = time;
        return track;
      }
    } else if (s == 0xF0 || s == 0xF7) {
      uint32_t length = in.VarLen();
      event.data = in.Take(length);
    } else {
      event.data.push_back(static_cast<char>(in.Byte()));  // a stray status is read with one byte, as the converter does
    }
    if (!in.ok) break;
    track.events.push_back(std::move(event));
    track.endTime = time;
  }
  return track;
}

}  // namespace

bool ReadSmf(const std::string& path, SmfFile* file, std::string* error) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    *error = "cannot be read";
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  std::size_t pos = (!bytes.empty() && bytes[0] != 'M') ? 128 : 0;
  // The size test has to come first: the reads below rely on 14 bytes, the chunk's name and length
  // and three 16-bit fields. Until all tests pass, *file stays as it was.
  if (bytes.size() < pos + 14 || bytes.compare(pos, 4, "MThd") != 0 || Big(bytes, pos + 4, 4) < 6) {
    *error = "not a Standard MIDI File";
    return false;
  }
  *file = SmfFile();
  file->format = static_cast<int>(Big(bytes, pos + 8, 2));
  file->declaredTracks = static_cast<int>(Big(bytes, pos + 10, 2));
  file->division = static_cast<int>(Big(bytes, pos + 12, 2));
  pos += 8 + Big(bytes, pos + 4, 4);
  while (pos + 8 <= bytes.size()) {
    std::size_t length = Big(bytes, pos + 4, 4);
    std::size_t begin = pos + 8;
    // With 100 bytes declared and 40 left, the chunk is taken as 40.
    std::size_t end = length > bytes.size() - begin ? bytes.size() : begin + length;
    if (bytes.compare(pos, 4, "MTrk") == 0) file->tracks.push_back(ReadTrack(Cursor{bytes, begin, end}));
    pos = end;
  }
  return true;
}

}  // namespace velmora
