// The one Standard MIDI File reader of the verification, sharing nothing with
// the engine, so that a fault in the engine's reading cannot hide itself in
// the check. It reads a file as the converter is meant to take it, damaged
// or not: in the data chunk of a RIFF RMID container; behind a 128-byte
// MacBinary header when its first byte is not "M";
// each MTrk chunk up to its end-of-track event, or up to the end of its
// chunk where the file ends or another chunk starts there, or up to the end
// of the file; between tracks, the rest of a chunk is stepped over, and so
// are foreign chunks anywhere (no fault: a reader skips them); an "MTrk"
// whose length the file's end cuts off is a track with no events. Channel running status carries across meta and exclusive
// events; data bytes before a track's first channel status belong to no
// event; a status byte F1-FE (but F7) is read with one byte.
#ifndef VELMORA_VERIFY_SMF_READER_H
#define VELMORA_VERIFY_SMF_READER_H

#include <array>
#include <cstdio>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct SmfEvent {
  uint64_t time;    // absolute ticks from the start of its track
  uint32_t track;   // index of its track chunk
  uint32_t data;    // meta and exclusive: free for a sink that keeps events, to say where it keeps their data
  uint32_t length;  // meta and exclusive: number of data bytes
  uint8_t status;   // 80-EF channel message, F0/F7 exclusive, FF meta, any other a stray status
  uint8_t type;     // meta: its type
  uint8_t d1, d2;   // channel: the data bytes (d2 is 0 for a one-byte message); stray: the byte read with it
};

// Where a track chunk's events stand: from `begin`, reads stopping at `end`.
struct SmfSpan {
  int64_t begin, end;
};

struct SmfHeader {
  int format = 0;          // the header's 16-bit format field
  int declaredTracks = 0;  // the header's track count
  int division = 0;
  uint32_t start = 0;   // where "MThd" stands: 0, or 128 behind a MacBinary header
  uint32_t length = 0;  // the header chunk's declared data length
  std::vector<SmfSpan> spans;  // of each track, in file order
  // Where the SMF stands in the file: the whole file, or the data of an RMID
  // container's data chunk (the positions above count from its start).
  int64_t origin = 0, size = 0;
};

// Where a track's events stop.
enum class SmfEnding : uint8_t {
  kEndOfTrack,  // at its end-of-track event
  kChunkEnd,    // at the end of its chunk, where another chunk starts
  kFileEnd,     // at the end of the file (also where the chunk ends there)
};

// What a walk through a file hands on, event by event.
class SmfSink {
 public:
  virtual ~SmfSink() = default;
  // `data` holds the data of a meta or exclusive event, when the walk was
  // asked for them; it lives until the next call.
  virtual void Event(const SmfEvent& e, std::string_view data) = 0;
  // A track chunk has been read, up to `ending`; `endTime` is the time of
  // its end-of-track event, otherwise that of its last whole event.
  virtual void TrackEnd(SmfEnding ending, uint64_t endTime) = 0;
};

// Walks the file at `path` through a small buffer. False with `error` set
// when it cannot be read or holds no header chunk. `fault` tells the first
// thing a strict reader would not take (empty for a well-formed file).
bool WalkSmf(const std::string& path, bool withData, SmfSink* sink, SmfHeader* header, std::string* fault,
             std::string* error);
// The same walk over a file's bytes in memory, which stay unchanged meanwhile.
bool WalkSmfBytes(std::string_view bytes, bool withData, SmfSink* sink, SmfHeader* header, std::string* fault,
                  std::string* error);

// The note-ons with a velocity of one track, per channel.
using NoteCounts = std::array<uint32_t, 16>;

struct SmfTrack {
  bool hasEnd = false;   // the chunk holds an end-of-track event
  uint64_t endTime = 0;  // time of the end-of-track event, or of the last event
};

// What a walk of a whole file finds of its shape: the header with where
// each track stands, and how each track ends.
struct SmfLayout {
  SmfHeader header;
  std::vector<SmfTrack> tracks;
};

// The notes of each track of the file at `path`, read as WalkSmf reads it:
// of a file whose chunk lengths hold, the chunks on `workers` threads at
// once. With `layout`, also the file's shape, for a merged walk of it.
bool CountNotes(const std::string& path, std::vector<NoteCounts>* tracks, std::string* fault,
                std::string* error, int workers = 1, SmfLayout* layout = nullptr);

// A file's events in time order across all tracks (of equal times, those
// of a lower track first, and each track's in file order), with the data of
// the meta and exclusive ones. Each track is read by a cursor of its own
// through a small window: what the walk holds grows with the number of
// tracks, not with the events.
class SmfMergedWalk {
 public:
  SmfMergedWalk();
  ~SmfMergedWalk();
  SmfMergedWalk(const SmfMergedWalk&) = delete;
  SmfMergedWalk& operator=(const SmfMergedWalk&) = delete;

  // Reads the header and how each track ends, or takes them from `layout`
  // (what a walk of the same file found); false with `error` set when the
  // file cannot be read or holds no header chunk.
  bool Open(const std::string& path, std::string* error, const SmfLayout* layout = nullptr);
  // The next event, and its `data`: both live until the next call.
  // Null at the end.
  const SmfEvent* Next(std::string_view* data);
  const SmfHeader& header() const { return header_; }
  const std::vector<SmfTrack>& tracks() const { return tracks_; }

 private:
  struct Cursor;
  bool Later(uint32_t a, uint32_t b) const;
  void Push(uint32_t track);

  std::FILE* file_ = nullptr;
  SmfHeader header_;
  std::vector<SmfTrack> tracks_;
  std::vector<std::unique_ptr<Cursor>> cursors_;
  std::vector<uint32_t> heap_;  // tracks with an event left
  int current_ = -1;            // the track whose event Next gave last
};

}  // namespace velmora

#endif
