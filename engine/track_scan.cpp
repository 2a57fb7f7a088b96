// The track scan: reads a file without changing it and rebuilds the table.
#include <algorithm>
#include <tuple>

#include "engine/passes.h"
#include "engine/event_window.h"

namespace velmora {

namespace {

// Steps over the channel events in the middle of the buffer, where no read
// can run past its end, and stops before anything else; adds a bit for the
// channel of each to *channels and their delta times to *tick.
const unsigned char* SkipChannelEvents(const unsigned char* p, const unsigned char* limit,
                                       int* previousStatus, unsigned* channels, uint64_t* tick) {
  unsigned previous = static_cast<unsigned>(*previousStatus);
  unsigned seen = *channels;
  uint64_t t = *tick;
  while (limit - p >= kEventReach) {
    uint32_t head = Load4(p);
    int length = 1;
    if (head & 0x80) {
      length = QuantityLength(head);
      if (length == 0) break;
    }
    const uint32_t delta = QuantityValue(head, length);
    unsigned withStatus;
    unsigned status = EventStatus(p[length], previous, &withStatus);
    if (status >= 0xF0) break;
    previous = status;
    seen |= 1u << (status & 0x0F);
    t += delta;
    const unsigned char* d = p + length + withStatus;
    if (!HasTwoDataBytes(status)) {
      KeepBranch();
      p = d + 1;
    } else {
      p = d + 2;
    }
  }
  *previousStatus = static_cast<int>(previous);
  *channels = seen;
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

PassResult Passes::ScanTracks(InStream& file) {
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

  if (!file.IsOpen()) return kCannotOpenInput;
  HeaderChunk header;
  bool smf = ReadHeaderChunk(file, &header);
  if (header.format >= 0) t.firstTrack = header.format;
  t.division = header.division;
  if (!smf) return kNotSmf;
  struct Tempo {
    uint64_t tick;
    int track;
    std::size_t seq;
    uint32_t usPerQuarter;
  };
  std::vector<Tempo> tempi;

  const int64_t chunksStart = file.Tell();
  declaredEnd_ = chunksStart;
  if (!SeekNextTrack(file, &t.foreignChunks) || !SkipTrackHeader(file)) {
    // A header alone holds no track. Foreign chunks and no track chunk is
    // a track whose type was lost: no file we handle.
    const bool alone = file.Tell() == chunksStart && file.Get() < 0;
    t.foreignChunks.clear();
    return alone ? kScanOk : kNotSmf;
  }
  bool walking = true;
  int previousStatus = 0xFF;
  unsigned trackChannels = 0;  // channels of this track's channel messages
  unsigned fileChannels = 0;   // of the tracks before it
  uint64_t tick = 0;           // of the last event read, from the track's start
  auto endChannels = [&] {
    t.trackChannels.push_back(static_cast<uint16_t>(trackChannels));
    t.sharedChannels |= static_cast<uint16_t>(trackChannels & fileChannels);
    fileChannels |= trackChannels;
    trackChannels = 0;
  };
  bool trusted = true;
  // The track ends where the file stands: behind its end-of-track event,
  // or at the end of its chunk.
  auto endTrack = [&](bool endOfTrack) {
    int n = t.trackCount;
    t.lengthBefore.resize(n + 1);
    t.lengthBefore[n] = static_cast<int32_t>(file.Tell() - (t.lengthFieldPos[n] + 4));
    ++t.trackCount;
    t.trackName.resize(t.trackCount + 1);
    previousStatus = 0xFF;
    tick = 0;
    endChannels();
    const int64_t declaredEnd = declaredEnd_;
    trusted = trusted && endOfTrack && file.Tell() == declaredEnd;
    walking = SeekNextTrack(file, &t.foreignChunks);
    // From its declared end on, nothing but foreign chunks up to the next
    // track or the end of the file.
    trusted = trusted && (walking || file.Tell() == file.Size());
    walking = walking && SkipTrackHeader(file);
  };
  while (walking) {
    file.SetCursor(SkipChannelEvents(file.Cursor(), file.Limit(), &previousStatus, &trackChannels, &tick));
    int b = file.Get();
    if (b < 0) {
      if (!file.AtFence()) break;
      endTrack(false);
      continue;
    }
    tick += ReadVarLen(file, b);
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
        if (file.AtEnd() && !file.AtFence()) break;
        endTrack(true);
      } else {
        uint32_t length = ReadVarLen(file, file.Get());
        if (data1 == 0x03) {
          ReadTrackName(file, length, &t.trackName[t.trackCount]);
        } else if (data1 == 0x51 && length == 3) {
          uint32_t tempo = (file.Get() & 0xFF) << 16;
          tempo |= (file.Get() & 0xFF) << 8;
          tempo |= file.Get() & 0xFF;
          tempi.push_back({tick, t.trackCount, tempi.size(), tempo});
        } else {
          file.Skip(length);
        }
      }
    } else if (status == 0xF0) {
      if (SkipExclusive(file, ReadVarLen(file, data1)))
        t.systemResets.push_back({tick, t.trackCount, file.Tell() - (t.lengthFieldPos[t.trackCount] + 4)});
    } else if (status == 0xF7) {
      file.Skip(ReadVarLen(file, data1));
    } else if (status < 0xF0) {
      trackChannels |= 1u << (status & 0x0F);
      if (status < 0xC0 || status >= 0xE0) file.Get();
    }
  }
  t.chunksTrusted = trusted && !walking && t.trackCount > 0;
  endChannels();
  // Of tempo changes at one tick, a player takes the lower track's first.
  std::sort(tempi.begin(), tempi.end(), [](const Tempo& x, const Tempo& y) {
    return std::tie(x.tick, x.track, x.seq) < std::tie(y.tick, y.track, y.seq);
  });
  for (const Tempo& tempo : tempi) {
    if (!t.tempoMap.empty() && t.tempoMap.back().tick == tempo.tick) t.tempoMap.pop_back();
    t.tempoMap.push_back({tempo.tick, tempo.usPerQuarter, t.TimeOf(tempo.tick)});
  }
  t.trackName.resize(t.trackCount + 1);
  // The tracks below the first listed one too: the rules the user chose act
  // on every track chunk.
  t.options.assign(t.trackCount, rules_.TrackRules());
  GatherHeardFacts(file, &t, rules_);
  return kScanOk;
}

}  // namespace velmora
