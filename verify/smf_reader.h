// A plain Standard MIDI File reader for the verification: the whole file in
// memory, every event of every track in one flat vector with its absolute
// time. It shares nothing with the engine, so that a fault in the engine's
// reading cannot hide itself in the check.
#ifndef VELMORA_VERIFY_SMF_READER_H
#define VELMORA_VERIFY_SMF_READER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct SmfEvent {
  uint64_t time;    // absolute ticks from the start of its track
  uint32_t track;   // index of its track chunk
  uint32_t data;    // meta and exclusive: offset of the data in SmfFile::bytes
  uint32_t length;  // meta and exclusive: number of data bytes
  uint8_t status;   // 80-EF channel message, F0/F7 exclusive, FF meta, any other a stray status
  uint8_t type;     // meta: its type
  uint8_t d1, d2;   // channel: the data bytes (d2 is 0 for a one-byte message); stray: the byte read with it
};

struct SmfTrack {
  uint32_t begin = 0, end = 0;  // its events in SmfFile::events, without the end-of-track event
  bool hasEnd = false;          // the chunk holds an end-of-track event
  uint64_t endTime = 0;         // time of the end-of-track event, or of the last event
};

struct SmfFile {
  int format = 0;  // the header's 16-bit format field
  int division = 0;
  std::string bytes;             // the whole file
  std::vector<SmfEvent> events;  // track after track, each in file order
  std::vector<SmfTrack> tracks;  // the MTrk chunks in file order; other chunks are skipped

  std::string_view DataOf(const SmfEvent& e) const {
    return std::string_view(bytes).substr(e.data, e.length);
  }
};

// Reads `path`, behind a 128-byte MacBinary header when its first byte is not
// "M". False with `error` set when the file cannot be read or holds no
// header chunk; a track cut short keeps the events read up to the cut, and a
// data byte with no running status to take ends the reading of its track.
bool ReadSmf(const std::string& path, SmfFile* file, std::string* error);

}  // namespace velmora

#endif
