// The track scan: reads a file without changing it and rebuilds the table.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <tuple>

#include "engine/passes.h"
#include "engine/event_window.h"
#include "engine/worker_threads.h"

namespace velmora {

// What the walk over one track's events finds.
struct TrackFacts {
  unsigned channels = 0;  // a bit for each channel of its channel messages
  std::string name;       // of its last track name event
  struct Reset {
    uint64_t tick;
    int64_t end;  // behind the event, from the start of the track's events
  };
  std::vector<Reset> systemResets;
  struct Tempo {
    uint64_t tick;
    uint32_t usPerQuarter;
  };
  std::vector<Tempo> tempi;
};

namespace {

// The channel statuses a track's events use: a mark is one store, where a
// bit of the channel would take four instructions in the walk's hottest loop.
struct ChannelStatuses {
  uint8_t seen[256] = {};
  unsigned Channels() const {
    unsigned channels = 0;
    for (int status = 0x80; status < 0xF0; ++status) channels |= static_cast<unsigned>(seen[status]) << (status & 0x0F);
    return channels;
  }
};

// Steps over the channel events in the middle of the buffer, where no read
// can run past its end, and stops before anything else; marks the status
// of each in `statuses` and adds their delta times to *tick. A delta time
// of one byte, the common case, has the status byte in the same four bytes:
// on that branch the next event's place follows from the bytes already
// loaded and the branches taken, and its loads start at once.
const unsigned char* SkipChannelEvents(const unsigned char* p, const unsigned char* limit,
                                       int* previousStatus, ChannelStatuses& statuses, uint64_t* tick) {
  unsigned previous = static_cast<unsigned>(*previousStatus);
  uint64_t t = *tick;
  if (limit - p < kEventReach) return p;
  for (const unsigned char* stop = limit - kEventReach; p <= stop;) {
    const uint32_t head = Load4(p);
    uint32_t delta;
    unsigned first;            // the byte behind the delta time
    const unsigned char* at;  // where it stands
    if (!(head & 0x80)) {
      delta = head & 0x7F;
      first = (head >> 8) & 0xFF;
      at = p + 1;
    } else {
      KeepBranch();
      const int length = QuantityLength(head);
      if (length == 0) break;
      delta = QuantityValue(head, length);
      first = p[length];
      at = p + length;
    }
    unsigned withStatus;
    const unsigned status = EventStatus(first, previous, &withStatus);
    if (status >= 0xF0) break;
    previous = status;
    statuses.seen[status] = 1;
    t += delta;
    const unsigned char* d = at + withStatus;
    if (!HasTwoDataBytes(status)) {
      KeepBranch();
      p = d + 1;
    } else {
      p = d + 2;
    }
  }
  *previousStatus = static_cast<int>(previous);
  *tick = t;
  return p;
}

// The longest system reset: the GS reset's 10 data bytes.
constexpr uint32_t kLongestSystemReset = 10;

// Whether the data of an exclusive event (the bytes after its length) reset
// the whole synthesizer, for any device number: GM System On (7E dd 09 01
// F7) and GM2's (09 03), the GS reset (41 dd 42 12 40 00 7F 00 cs F7), XG
// System On (43 1n 4C 00 00 7E 00 F7).
bool IsSystemReset(const unsigned char* d, uint32_t length) {
  switch (length) {
    case 5:
      return d[0] == 0x7E && d[2] == 0x09 && (d[3] == 0x01 || d[3] == 0x03) && d[4] == 0xF7;
    case 10:
      return d[0] == 0x41 && d[2] == 0x42 && d[3] == 0x12 && d[4] == 0x40 && d[5] == 0x00 && d[6] == 0x7F &&
             d[7] == 0x00 && d[9] == 0xF7;
    case 8:
      return d[0] == 0x43 && (d[1] & 0xF0) == 0x10 && d[2] == 0x4C && d[3] == 0x00 && d[4] == 0x00 &&
             d[5] == 0x7E && d[6] == 0x00 && d[7] == 0xF7;
    default:
      return false;
  }
}

// Steps over the data of an exclusive event of `length` bytes; true when
// they are a system reset.
bool SkipExclusive(InStream& file, uint32_t length) {
  if (length > kLongestSystemReset) {
    file.Skip(length);
    return false;
  }
  unsigned char data[kLongestSystemReset];
  for (uint32_t i = 0; i < length; ++i) {
    int b = file.Get();
    if (b < 0) return false;
    data[i] = static_cast<unsigned char>(b);
  }
  return IsSystemReset(data, length);
}

// The text of a track name event of `length` bytes, of which the table
// keeps kTrackNameMax.
void ReadTrackName(InStream& file, uint32_t length, std::string* name) {
  name->clear();
  for (uint32_t i = 0; i < length && i < kTrackNameMax; ++i) {
    int c = file.Get();
    if (c < 0) break;
    *name += static_cast<char>(c);
  }
  if (length > kTrackNameMax) file.Skip(length - kTrackNameMax);
}


enum class TrackEnd {
  kEndOfTrack,  // its end-of-track event; the file stands behind it
  kChunkEnd,    // the fence at the end of its chunk, before such an event
  kCutOff,      // the end of the input, before either
};

// Walks one track's events, from `eventsStart`, where `file` stands, to its
// end. Nothing in it depends on the tracks before: each starts without a
// running status, at tick 0.
TrackEnd WalkTrack(InStream& file, int64_t eventsStart, TrackFacts* f) {
  int previousStatus = 0xFF;
  ChannelStatuses statuses;
  uint64_t tick = 0;  // of the last event read
  auto end = [&](TrackEnd how) {
    f->channels = statuses.Channels();
    return how;
  };
  for (;;) {
    file.SetCursor(SkipChannelEvents(file.Cursor(), file.Limit(), &previousStatus, statuses, &tick));
    int b = file.Get();
    if (b < 0) return end(file.AtFence() ? TrackEnd::kChunkEnd : TrackEnd::kCutOff);
    tick += Passes::ReadVarLen(file, b);
    int status = file.Get();
    // Data bytes before the track's first channel status belong to no event.
    if (previousStatus == 0xFF) {
      while (status >= 0 && status < 0x80) status = file.Get();
    }
    int data1;
    if (status < 0x80) {
      data1 = status;
      status = previousStatus;
    } else {
      data1 = file.Get();
      // Channel running status carries across meta and exclusive events.
      if (status < 0xF0) previousStatus = status;
    }
    if (status == 0xFF) {
      if (data1 == 0x2F) {
        file.Get();
        return end(file.AtEnd() && !file.AtFence() ? TrackEnd::kCutOff : TrackEnd::kEndOfTrack);
      }
      uint32_t length = Passes::ReadVarLen(file, file.Get());
      if (data1 == 0x03) {
        ReadTrackName(file, length, &f->name);
      } else if (data1 == 0x51 && length == 3) {
        uint32_t tempo = (file.Get() & 0xFF) << 16;
        tempo |= (file.Get() & 0xFF) << 8;
        tempo |= file.Get() & 0xFF;
        f->tempi.push_back({tick, tempo});
      } else {
        file.Skip(length);
      }
    } else if (status == 0xF0) {
      if (SkipExclusive(file, Passes::ReadVarLen(file, data1)))
        f->systemResets.push_back({tick, file.Tell() - eventsStart});
    } else if (status == 0xF7) {
      file.Skip(Passes::ReadVarLen(file, data1));
    } else if (status < 0xF0) {
      statuses.seen[status] = 1;
      if (status < 0xC0 || status >= 0xE0) file.Get();
    }
  }
}

// The least a worker of the scan walks: a thread costs about what the walk
// over this many bytes does.
constexpr int64_t kLeastRunBytes = 32 << 10;

// A track chunk as its header declares it.
struct DeclaredTrack {
  int64_t lengthFieldPos;
  uint32_t length;
};

// The chunks from `pos` to the end of `file`, found by hopping from header
// to header: false where anything but a track chunk or a foreign chunk (as
// SeekNextTrack takes one) stands, or a chunk runs past the end.
bool HopChunks(const InStream& file, int64_t pos, std::vector<DeclaredTrack>* tracks,
               std::vector<ForeignChunk>* foreign) {
  InStream heads;  // reads a header and no more at each hop
  heads.Open(file.source(), file.name(), 8);
  while (pos < heads.Size()) {
    heads.Seek(pos);
    ChunkHeader head;
    if (!ReadChunkHeader(heads, &head)) return false;
    const int64_t size = 8 + static_cast<int64_t>(head.length);
    if (pos + size > heads.Size()) return false;
    if (std::memcmp(head.tag, "MTrk", 4) == 0) {
      tracks->push_back({pos + 4, head.length});
    } else if (IsForeignTag(head.tag)) {
      foreign->push_back({pos, size, static_cast<int>(tracks->size())});
    } else {
      return false;
    }
    pos += size;
  }
  return true;
}

}  // namespace

double TrackTable::TimeOf(uint64_t tick) const {
  // SMPTE time: frames a second (the high byte, negative) and ticks a frame.
  if (division & 0x8000) {
    int frames = -static_cast<int8_t>(division >> 8);
    int ticks = division & 0xFF;
    return frames > 0 && ticks > 0 ? tick * 1e6 / (frames * ticks) : 0.0;
  }
  if (division == 0) return 0.0;
  auto after = std::upper_bound(tempoMap.begin(), tempoMap.end(), tick,
                                [](uint64_t at, const TempoChange& c) { return at < c.tick; });
  if (after == tempoMap.begin()) return tick * 500000.0 / division;  // 120 quarters a minute
  const TempoChange& c = *(after - 1);
  return c.usAt + static_cast<double>(tick - c.tick) * c.usPerQuarter / division;
}

// What each scan starts from: an empty table.
void Passes::ClearTable() {
  TrackTable& t = table_;
  t.trackCount = 0;
  t.trackName.assign(1, std::string());
  t.lengthBefore.clear();
  t.options.clear();
  t.lengthFieldPos.clear();
  t.sharedChannels = 0;
  t.chunksTrusted = false;
  t.trackChannels.clear();
  t.systemResets.clear();
  t.foreignChunks.clear();
  t.tempoMap.clear();
  t.heard.Clear();
}

// What the walk found in track `track` (its name slot in place), into the
// table; its tempo changes into *tempi, in file order.
void Passes::TakeTrack(const TrackFacts& f, int track, std::vector<ScannedTempo>* tempi) {
  TrackTable& t = table_;
  t.trackName[track] = f.name;
  for (const TrackFacts::Reset& r : f.systemResets) t.systemResets.push_back({r.tick, track, r.end});
  for (const TrackFacts::Tempo& c : f.tempi) tempi->push_back({c.tick, track, tempi->size(), c.usPerQuarter});
  t.trackChannels.push_back(static_cast<uint16_t>(f.channels));
}

PassResult Passes::ScanTracks(InStream& file, int workers) {
  ClearTable();
  TrackTable& t = table_;
  if (!file.IsOpen()) return kCannotOpenInput;
  HeaderChunk header;
  bool smf = ReadHeaderChunk(file, &header);
  if (header.format >= 0) t.firstTrack = header.format;
  t.division = header.division;
  if (!smf) return kNotSmf;
  std::vector<ScannedTempo> tempi;
  const int64_t chunksStart = file.Tell();
  if (workers < 2 || !ScanChunks(file, chunksStart, workers, &tempi)) {
    PassResult result = ScanInOrder(file, chunksStart, &tempi);
    if (result != kScanOk) return result;
  }
  FinishTable(&tempi);
  GatherHeardFacts(file, &t, rules_, workers);
  return kScanOk;
}

// The track chunks as they stand one after the other: the only way through
// a file whose chunk lengths are not all what they declare.
PassResult Passes::ScanInOrder(InStream& file, int64_t chunksStart, std::vector<ScannedTempo>* tempi) {
  TrackTable& t = table_;
  declaredEnd_ = chunksStart;
  if (!SeekNextTrack(file, &t.foreignChunks) || !SkipTrackHeader(file)) {
    // A header alone holds no track. Foreign chunks and no track chunk is
    // a track whose type was lost: no file we handle.
    const bool alone = file.Tell() == chunksStart && file.Get() < 0;
    t.foreignChunks.clear();
    return alone ? kScanOk : kNotSmf;
  }
  bool walking = true;
  bool trusted = true;
  for (;;) {
    const int n = t.trackCount;
    TrackFacts facts;
    const TrackEnd end = WalkTrack(file, t.lengthFieldPos[n] + 4, &facts);
    TakeTrack(facts, n, tempi);
    // A track cut off by the end of the input is not counted; its channels
    // stay in trackChannels.
    if (end == TrackEnd::kCutOff) break;
    // The track ends where the file stands: behind its end-of-track event,
    // or at the end of its chunk.
    t.lengthBefore.push_back(static_cast<int32_t>(file.Tell() - (t.lengthFieldPos[n] + 4)));
    ++t.trackCount;
    t.trackName.resize(t.trackCount + 1);
    trusted = trusted && end == TrackEnd::kEndOfTrack && file.Tell() == declaredEnd_;
    walking = SeekNextTrack(file, &t.foreignChunks);
    // From its declared end on, nothing but foreign chunks up to the next
    // track or the end of the file.
    trusted = trusted && (walking || file.Tell() == file.Size());
    walking = walking && SkipTrackHeader(file);
    if (!walking) {
      t.trackChannels.push_back(0);
      break;
    }
  }
  t.chunksTrusted = trusted && !walking && t.trackCount > 0;
  return kScanOk;
}

// Each track chunk walked on its own, on up to `workers` threads, where the
// chunks stand back to back as declared; the calling thread is one of them.
// The table is the one ScanInOrder makes, since there each track's walk
// starts at its chunk's data and ends at the fence of its declared end.
// False, the table untouched, where the headers or any track are not what
// they declare, or the tracks are too few or too small to share.
bool Passes::ScanChunks(InStream& file, int64_t chunksStart, int workers, std::vector<ScannedTempo>* tempi) {
  if (file.Size() - chunksStart < 2 * kLeastRunBytes) return false;
  std::vector<DeclaredTrack> tracks;
  std::vector<ForeignChunk> foreign;
  if (!HopChunks(file, chunksStart, &tracks, &foreign)) return false;
  const int count = static_cast<int>(tracks.size());
  // Runs of tracks that stand one after the other, several a worker, so
  // that each is read straight through; the longest taken first, so that
  // no long run is left for the end.
  struct Run {
    int first, end;  // of the tracks
    int64_t bytes;
  };
  std::vector<Run> runs;
  const int64_t runBytes = std::max((file.Size() - chunksStart) / (4 * static_cast<int64_t>(workers)), kLeastRunBytes);
  for (int n = 0; n < count; ++n) {
    if (runs.empty() || runs.back().bytes >= runBytes) runs.push_back({n, n, 0});
    runs.back().end = n + 1;
    runs.back().bytes += 8 + static_cast<int64_t>(tracks[n].length);
  }
  if (runs.size() < 2) return false;
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.bytes > b.bytes; });

  std::vector<TrackFacts> facts(count);
  std::atomic<bool> asDeclared{true};
  ForEachOnWorkers(static_cast<int>(runs.size()), workers, [&](int r) {
    if (!asDeclared.load(std::memory_order_relaxed)) return;
    InStream chunk;
    chunk.Open(file.source(), file.name());
    for (int n = runs[r].first; n < runs[r].end; ++n) {
      const int64_t eventsStart = tracks[n].lengthFieldPos + 4;
      const int64_t declaredEnd = eventsStart + tracks[n].length;
      chunk.LiftFence();
      chunk.Seek(eventsStart);
      chunk.SetFence(declaredEnd);
      if (WalkTrack(chunk, eventsStart, &facts[n]) != TrackEnd::kEndOfTrack || chunk.Tell() != declaredEnd)
        asDeclared = false;
    }
  });
  if (!asDeclared) return false;

  TrackTable& t = table_;
  t.foreignChunks = std::move(foreign);
  for (int n = 0; n < count; ++n) {
    t.lengthFieldPos.push_back(tracks[n].lengthFieldPos);
    TakeTrack(facts[n], n, tempi);
    t.lengthBefore.push_back(static_cast<int32_t>(tracks[n].length));
    t.trackName.resize(n + 2);
  }
  t.trackCount = count;
  t.trackChannels.push_back(0);
  t.chunksTrusted = true;
  declaredEnd_ = tracks.back().lengthFieldPos + 4 + tracks.back().length;
  return true;
}

// What both ways of scanning leave to the end: the channels that tracks
// share, the tempo map, the rules of each track.
void Passes::FinishTable(std::vector<ScannedTempo>* tempi) {
  TrackTable& t = table_;
  unsigned before = 0;  // channels of the tracks so far
  for (uint16_t channels : t.trackChannels) {
    t.sharedChannels |= static_cast<uint16_t>(channels & before);
    before |= channels;
  }
  // Of tempo changes at one tick, a player takes the lower track's first.
  std::sort(tempi->begin(), tempi->end(), [](const ScannedTempo& x, const ScannedTempo& y) {
    return std::tie(x.tick, x.track, x.seq) < std::tie(y.tick, y.track, y.seq);
  });
  for (const ScannedTempo& tempo : *tempi) {
    if (!t.tempoMap.empty() && t.tempoMap.back().tick == tempo.tick) t.tempoMap.pop_back();
    t.tempoMap.push_back({tempo.tick, tempo.usPerQuarter, t.TimeOf(tempo.tick)});
  }
  t.trackName.resize(t.trackCount + 1);
  // The tracks below the first listed one too: the rules the user chose act
  // on every track chunk.
  t.options.assign(t.trackCount, rules_.TrackRules());
}

}  // namespace velmora
