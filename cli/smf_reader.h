// A plain Standard MIDI File reader for --verify: the whole file in memory,
// every event with its absolute time. It shares nothing with the engine, so
// that a fault in the engine's reading cannot hide itself in the check.
#ifndef VELMORA_CLI_SMF_READER_H
#define VELMORA_CLI_SMF_READER_H

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct SmfEvent {
  uint64_t time;     // absolute ticks from the start of the track
  uint8_t status;    // 80-EF channel message, F0/F7 exclusive, FF meta, any other a stray status
  std::string data;  // channel: the data bytes; meta: the type, then the data; exclusive: the data
};

struct SmfTrack {
  std::vector<SmfEvent> events;  // in file order, without the end-of-track event
  bool hasEnd = false;           // the chunk holds an end-of-track event
  uint64_t endTime = 0;          // time of the end-of-track event, or of the last event
};

struct SmfFile {
  int format = 0;          // the header's 16-bit format field
  int declaredTracks = 0;  // the header's track count
  int division = 0;
  std::vector<SmfTrack> tracks;  // the MTrk chunks in file order; other chunks are skipped
};

// Reads `path`, behind a 128-byte MacBinary header when its first byte is not
// "M". False with `error` set when the file cannot be read or holds no
// header chunk; a track cut short keeps the events read up to the cut.
bool ReadSmf(const std::string& path, SmfFile* file, std::string* error);

}  // namespace velmora

#endif
