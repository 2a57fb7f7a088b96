#include "verify/smf_reader.h"

#include <fstream>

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
  // Steps over `count` bytes; their offset, or past the end with `ok` false.
  uint32_t Skip(uint32_t count) {
    if (count > end - pos) ok = false;
    uint32_t at = static_cast<uint32_t>(pos);
    pos += count;
    return at;
  }
};

uint32_t Big(const std::string& bytes, std::size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// Appends the events of one track chunk to `file`.
void ReadTrack(Cursor in, SmfFile* file) {
  SmfTrack track;
  track.begin = track.end = static_cast<uint32_t>(file->events.size());
  const uint32_t index = static_cast<uint32_t>(file->tracks.size());
  uint64_t time = 0;
  uint8_t running = 0;  // channel running status; 0 when there is none
  while (in.pos < in.end) {
    time += in.VarLen();
    uint8_t first = in.Byte();
    if (!in.ok) break;
    SmfEvent e{time, index, 0, 0, first, 0, 0, 0};
    bool haveFirst = first < 0x80;
    if (haveFirst) {
      if (running == 0) break;  // a data byte with no status to take: the track cannot be read on
      e.status = running;
    }
    const uint8_t s = e.status;
    if (s < 0xF0) {
      running = s;
      e.d1 = haveFirst ? first : in.Byte();
      if (s < 0xC0 || s >= 0xE0) e.d2 = in.Byte();
    } else if (s == 0xFF) {
      e.type = in.Byte();
      e.length = in.VarLen();
      e.data = in.Skip(e.length);
      if (in.ok && e.type == 0x2F) {
        track.hasEnd = true;
        track.endTime = time;
        break;
      }
    } else if (s == 0xF0 || s == 0xF7) {
      e.length = in.VarLen();
      e.data = in.Skip(e.length);
    } else {
      e.d1 = in.Byte();  // a stray status is read with one byte, as the converter does
    }
    if (!in.ok) break;
    file->events.push_back(e);
    track.endTime = time;
  }
  track.end = static_cast<uint32_t>(file->events.size());
  file->tracks.push_back(track);
}

bool ReadAll(const std::string& path, std::string* bytes) {
  std::ifstream stream(path, std::ios::binary | std::ios::ate);
  if (!stream) return false;
  std::streamoff size = stream.tellg();
  if (size < 0) return false;
  bytes->resize(static_cast<std::size_t>(size));
  stream.seekg(0);
  return static_cast<bool>(stream.read(bytes->data(), size));
}

}  // namespace

bool ReadSmf(const std::string& path, SmfFile* file, std::string* error) {
  *file = SmfFile();
  if (!ReadAll(path, &file->bytes)) {
    *error = "cannot be read";
    return false;
  }
  const std::string& bytes = file->bytes;
  std::size_t pos = (!bytes.empty() && bytes[0] != 'M') ? 128 : 0;
  if (bytes.size() < pos + 14 || bytes.compare(pos, 4, "MThd") != 0 || Big(bytes, pos + 4, 4) < 6) {
    *error = "not a Standard MIDI File";
    return false;
  }
  file->format = static_cast<int>(Big(bytes, pos + 8, 2));
  file->division = static_cast<int>(Big(bytes, pos + 12, 2));
  file->events.reserve(bytes.size() / 3);
  pos += 8 + static_cast<std::size_t>(Big(bytes, pos + 4, 4));
  while (pos + 8 <= bytes.size()) {
    std::size_t length = Big(bytes, pos + 4, 4);
    std::size_t begin = pos + 8;
    std::size_t end = length > bytes.size() - begin ? bytes.size() : begin + length;
    if (bytes.compare(pos, 4, "MTrk") == 0) ReadTrack(Cursor{bytes, begin, end}, file);
    pos = end;
  }
  return true;
}

}  // namespace velmora
