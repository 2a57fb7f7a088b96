#include "tests/fuzz/smf_check.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"

namespace velmora::fuzz {

namespace {

using Bytes = std::vector<uint8_t>;

// One event as a reader sees it: absolute time, status (running status
// resolved), the type of a meta event, and its data, which stays in the
// file's buffer: the data bytes of a channel event, what follows the length
// of a meta or exclusive event (so the length's encoding does not count).
struct Event {
  uint64_t time = 0;
  int status = 0;
  int type = -1;  // meta events only
  const uint8_t* data = nullptr;
  std::size_t size = 0;
  int data1() const { return size > 0 ? data[0] : -1; }
  bool operator==(const Event& o) const {
    return time == o.time && status == o.status && type == o.type && size == o.size &&
           std::equal(data, data + size, o.data);
  }
};

struct Track {
  std::vector<Event> events;
  bool complete = false;      // its end-of-track event was read
  bool fenced = false;        // it lacks one and ended where its chunk ends, with more file behind
  bool longQuantity = false;  // a quantity took more than four bytes
};

// Reads bytes [pos, end) and remembers when a read went past the end.
class Cursor {
 public:
  Cursor(const Bytes& data, std::size_t pos, std::size_t end) : data_(data), pos_(pos), end_(end) {}
  int Get() {
    if (pos_ < end_) return data_[pos_++];
    ended_ = true;
    return -1;
  }
  void Skip(uint32_t count) {
    if (count > end_ - pos_) {
      pos_ = end_;
      ended_ = true;
    } else {
      pos_ += count;
    }
  }
  const uint8_t* At(std::size_t pos) const { return data_.data() + pos; }
  std::size_t pos() const { return pos_; }
  bool ended() const { return ended_; }

 private:
  const Bytes& data_;
  std::size_t pos_;
  std::size_t end_;
  bool ended_ = false;
};

// A variable-length quantity whose first byte is read. The value keeps its
// low 32 bits; `*tooLong` is set when it takes more than four bytes.
uint32_t VarLen(Cursor& c, int first, bool* tooLong) {
  if (first < 0) return 0;
  uint32_t value = static_cast<uint32_t>(first) & 0x7F;
  int b = first;
  for (int count = 1; b >= 0x80; ++count) {
    b = c.Get();
    if (b < 0) return value;
    if (count == 4) *tooLong = true;
    value = (value << 7) | (static_cast<uint32_t>(b) & 0x7F);
  }
  return value;
}

// Walks one track's events up to its end-of-track event or the end of the
// cursor. Channel running status carries across meta and exclusive events
// and starts as FF (meta) in every track; data bytes before the track's
// first channel status are dropped; F1-FE statuses take one byte. An event
// cut off by the end is not kept.
Track WalkTrack(Cursor& c) {
  Track track;
  int last = 0xFF;
  uint64_t time = 0;
  for (;;) {
    int b = c.Get();
    if (b < 0) return track;
    bool tooLong = false;
    uint32_t delta = VarLen(c, b, &tooLong);
    int s = c.Get();
    if (last == 0xFF) {
      while (s >= 0 && s < 0x80) s = c.Get();
    }
    int status, data1;
    std::size_t dataStart;
    if (s >= 0x80) {
      status = s;
      if (s < 0xF0) last = s;
      dataStart = c.pos();
      data1 = c.Get();
    } else {
      status = last;
      dataStart = c.pos() - 1;
      data1 = s;
    }
    bool endOfTrack = false;
    Event e;
    if (status == 0xFF) {
      e.type = data1;
      if (data1 == 0x2F) {
        c.Get();  // the length byte; the event has no data whatever it says
        dataStart = c.pos();
        endOfTrack = true;
      } else {
        uint32_t length = VarLen(c, c.Get(), &tooLong);
        dataStart = c.pos();
        c.Skip(length);
      }
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t length = VarLen(c, data1, &tooLong);
      dataStart = c.pos();
      c.Skip(length);
    } else if (status < 0xF0) {
      int kind = status & 0xF0;
      if (kind != 0xC0 && kind != 0xD0) c.Get();
    }
    if (c.ended()) return track;
    track.longQuantity = track.longQuantity || tooLong;
    time += delta;
    e.time = time;
    e.status = status;
    e.data = c.At(dataStart);
    e.size = c.pos() - dataStart;
    track.events.push_back(std::move(e));
    if (endOfTrack) {
      track.complete = true;
      return track;
    }
  }
}

struct Source {
  bool smf = false;
  Bytes header;  // "MThd" through the header data
  std::vector<Track> tracks;
};

bool TagAt(const Bytes& d, std::size_t pos, const char* tag) {
  if (pos + 4 > d.size()) return false;
  for (int i = 0; i < 4; ++i)
    if (d[pos + i] != static_cast<uint8_t>(tag[i])) return false;
  return true;
}

uint32_t Be32(const Bytes& d, std::size_t pos) {
  return (uint32_t{d[pos]} << 24) | (uint32_t{d[pos + 1]} << 16) | (uint32_t{d[pos + 2]} << 8) | d[pos + 3];
}

// Where the track chunk after an end-of-track event at `pos` starts, or the
// end of `d` when none follows. Normally it stands right there; otherwise
// the rest of the chunk (by its declared length) and foreign chunks (four
// printable characters and a length that fits the file; never "MThd") are
// stepped over.
std::size_t NextTrack(const Bytes& d, std::size_t pos, uint64_t declaredEnd) {
  if (TagAt(d, pos, "MTrk")) return pos;
  if (declaredEnd > pos && declaredEnd <= d.size()) pos = static_cast<std::size_t>(declaredEnd);
  for (;;) {
    if (TagAt(d, pos, "MTrk")) return pos;
    if (pos + 8 > d.size() || TagAt(d, pos, "MThd")) return d.size();
    for (int i = 0; i < 4; ++i)
      if (d[pos + i] < 0x20 || d[pos + i] >= 0x7F) return d.size();
    uint64_t next = uint64_t{pos} + 8 + Be32(d, pos + 4);
    if (next > d.size()) return d.size();
    pos = static_cast<std::size_t>(next);
  }
}

// The source as the engine is meant to take it: a MacBinary header when
// byte 0 is not "M", a header chunk of at least 6 bytes, then track chunks
// read event by event, each up to its end-of-track event, or up to the end
// of its chunk where the file ends or a chunk starts there, until no track
// chunk follows (NextTrack) or a track is cut off by the end of the input.
Source ReadSource(const Bytes& d) {
  Source src;
  if (d.empty()) return src;
  std::size_t pos = d[0] == 'M' ? 0 : 128;
  if (!TagAt(d, pos, "MThd") || pos + 8 > d.size()) return src;
  uint32_t headerLength = Be32(d, pos + 4);
  if (headerLength < 6 || headerLength > d.size() - pos - 8) return src;
  std::size_t chunk = pos + 8 + headerLength;
  src.header.assign(d.begin() + pos, d.begin() + chunk);
  src.smf = true;
  if (chunk == d.size()) return src;  // a header alone
  if (!TagAt(d, chunk, "MTrk")) {
    src.smf = false;
    return src;
  }
  for (;;) {
    uint64_t declaredEnd = uint64_t{chunk} + 8 + (chunk + 8 <= d.size() ? Be32(d, chunk + 4) : 0);
    bool chunkAtEnd = declaredEnd > chunk + 8 && declaredEnd + 8 <= d.size();
    for (int i = 0; chunkAtEnd && i < 4; ++i) chunkAtEnd = d[declaredEnd + i] >= 0x20 && d[declaredEnd + i] < 0x7F;
    bool fence = declaredEnd == d.size() || chunkAtEnd;
    Cursor c(d, std::min(chunk + 8, d.size()), fence ? static_cast<std::size_t>(declaredEnd) : d.size());
    src.tracks.push_back(WalkTrack(c));
    Track& track = src.tracks.back();
    track.fenced = !track.complete && fence && declaredEnd < d.size();
    if (!track.complete && !track.fenced) return src;
    std::size_t pos = NextTrack(d, c.pos(), declaredEnd);
    if (pos == d.size()) return src;
    chunk = pos;
  }
}

// Reads a produced final file strictly: "MThd" and the source's header,
// then MTrk chunks whose lengths match their bytes up to the end of the
// file, each ending with exactly one FF 2F 00 at its end.
std::string ReadFinal(const Bytes& d, const Source& src, std::vector<Track>* tracks) {
  // The track count (bytes 10 and 11) may differ: it is checked below.
  Bytes header(d.begin(), d.begin() + std::min(d.size(), src.header.size()));
  if (header.size() < src.header.size() || !std::equal(header.begin(), header.begin() + 10, src.header.begin()) ||
      !std::equal(header.begin() + 12, header.end(), src.header.begin() + 12))
    return "final header differs from the source's";
  std::size_t pos = src.header.size();
  while (pos < d.size()) {
    if (!TagAt(d, pos, "MTrk")) return "final chunk at " + std::to_string(pos) + " is not MTrk";
    if (pos + 8 > d.size()) return "final chunk header cut off at " + std::to_string(pos);
    uint32_t length = Be32(d, pos + 4);
    std::size_t end = pos + 8 + length;
    if (length > d.size() - pos - 8) return "final track length runs past the file at " + std::to_string(pos);
    Cursor c(d, pos + 8, end);
    tracks->push_back(WalkTrack(c));
    const Track& t = tracks->back();
    std::string where = " in final track " + std::to_string(tracks->size() - 1);
    if (!t.complete) return "no end-of-track" + where;
    if (t.longQuantity) return "a quantity of more than four bytes" + where;
    if (c.pos() != end) return "bytes after end-of-track" + where;
    if (length < 3 || d[end - 3] != 0xFF || d[end - 2] != 0x2F || d[end - 1] != 0x00)
      return "track does not end with FF 2F 00" + where;
    for (const Event& e : t.events) {
      if (e.status > 0xF0 && e.status != 0xF7 && e.status != 0xFF) return "system status left" + where;
      if ((e.status & 0xF0) == 0xB0 && e.data1() == 0x4F) return "controller 79 left" + where;
    }
    pos = end;
  }
  if (((header[10] << 8) | header[11]) != static_cast<int>(std::min<std::size_t>(tracks->size(), 0xFFFF)))
    return "the header counts " + std::to_string((header[10] << 8) | header[11]) + " tracks, the file holds " +
           std::to_string(tracks->size());
  return "";
}

bool IsDroppedEvent(const Event& e) {
  if (e.status > 0xF0 && e.status != 0xF7 && e.status != 0xFF) return true;  // no place in a track
  if ((e.status & 0xF0) == 0xB0 && e.data1() == 0x4F) return true;           // controller 79
  // An empty text event: pass 2 may add some to carry a delta time above
  // what one quantity holds.
  return e.status == 0xFF && e.type == 0x01 && e.size == 0;
}

std::vector<Event> Kept(const Track& track) {
  std::vector<Event> kept;
  for (const Event& e : track.events)
    if (!IsDroppedEvent(e)) kept.push_back(e);
  if (!track.complete) {
    // Cut off: the track ends at the time of its last whole event.
    Event end;
    end.time = track.events.empty() ? 0 : track.events.back().time;
    end.status = 0xFF;
    end.type = 0x2F;
    kept.push_back(end);
  }
  return kept;
}

std::string Describe(const Event& e) {
  std::string text = "@" + std::to_string(e.time);
  char b[12];
  std::snprintf(b, sizeof b, " %02X", e.status);
  text += b;
  if (e.type >= 0) {
    std::snprintf(b, sizeof b, " %02X", e.type);
    text += b + std::string(" len ") + std::to_string(e.size) + ":";
  }
  for (std::size_t i = 0; i < e.size && i < 12; ++i) {
    std::snprintf(b, sizeof b, " %02X", e.data[i]);
    text += b;
  }
  return text;
}

std::string CompareTrack(const Track& source, const Track& final, std::size_t index) {
  std::vector<Event> want = Kept(source), got = Kept(final);
  std::string where = " in track " + std::to_string(index);
  for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
    if (!(want[i] == got[i]))
      return "event " + std::to_string(i) + where + ": want " + Describe(want[i]) + ", got " + Describe(got[i]);
  }
  if (want.size() != got.size())
    return "event count" + where + ": want " + std::to_string(want.size()) + ", got " + std::to_string(got.size());
  return "";
}

Settings SettingsFor(Rules rules) {
  Settings s;  // every rule off
  if (rules != Rules::kNone) {
    s.delcp = s.delkp = s.p = s.delmulti = s.innoteoff = s.deltext = s.useuex = s.delnoteoff = 0;
  }
  s.mac = rules == Rules::kAll ? -1 : 0;
  return s;
}

// Pass 2 must report every track it finishes once, in order.
struct TrackOrder : EngineReport {
  int next = 0;
  bool ordered = true;
  void ReportProgress(int) override {}
  void ReportTrackResult(int track, int32_t, std::optional<int32_t>) override {
    if (track != next) ordered = false;
    ++next;
  }
};

bool WriteAll(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

Bytes ReadAll(const std::string& path) {
  Bytes bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  unsigned char buffer[1 << 14];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(f);
  return bytes;
}

// What the scan and both passes made of one input.
struct Run {
  PassResult pass1 = kPassOk;
  PassResult pass2 = kPassOk;
  Bytes mid;
  Bytes fin;
};

// Runs the scan and pass 1, and pass 2 when pass 1 succeeds, as the job
// does: in memory through stream buffers of `window` bytes, or through
// files in `dir` when it is not empty.
Run Convert(Engine& engine, const Bytes& input, const std::string& dir, std::size_t window) {
  Run run;
  if (!dir.empty()) {
    const std::string source = dir + "/in.mid", mid = dir + "/mid.tmp", fin = dir + "/out.tmp";
    std::remove(mid.c_str());
    std::remove(fin.c_str());
    if (!WriteAll(source, input)) {
      run.pass1 = kCannotOpenInput;
      return run;
    }
    engine.ScanTracks(source);
    run.pass1 = engine.FilterPass(source, mid);
    run.mid = ReadAll(mid);
    if (run.pass1 == kPassOk) {
      run.pass2 = engine.CompactPass(mid, fin);
      run.fin = ReadAll(fin);
    }
    return run;
  }
  InStream scan, in, mid;
  OutStream out, fin;
  scan.OpenMemory(input, window);
  engine.ScanTracks(scan);
  in.OpenMemory(input, window);
  out.OpenMemory(&run.mid, window);
  run.pass1 = engine.FilterPass(in, out);
  if (run.pass1 == kPassOk) {
    mid.OpenMemory(run.mid, window);
    fin.OpenMemory(&run.fin, window);
    run.pass2 = engine.CompactPass(mid, fin);
  }
  return run;
}

}  // namespace

std::string CheckConversion(const Bytes& input, Rules rules, const std::string& dir) {
  Settings settings = SettingsFor(rules);
  TrackTable table;
  Engine engine(settings, table);
  TrackOrder order;
  engine.SetReport(&order);
  // In memory the buffers are a few hundred bytes, chosen by the input, so
  // that the runs of events the passes take from them end at buffer edges.
  const std::size_t fastWindow = 16 + (input.size() * 13) % 509;
  const Run run = Convert(engine, input, dir, fastWindow);

  Source src = ReadSource(input);
  if (!src.smf) return run.pass1 == kNotSmf ? "" : "pass 1 gave " + std::to_string(run.pass1) + " for a non-SMF";
  if (run.pass1 != kPassOk) return "pass 1 gave " + std::to_string(run.pass1);
  if (run.pass2 != kPassOk) return "pass 2 gave " + std::to_string(run.pass2);

  // Counting savings keeps both passes on their event-by-event loops: the
  // runs they take straight from their buffers must give the same bytes.
  // Their buffers are a few bytes, so that events and lengths stand across
  // every kind of buffer edge.
  TrackTable slowTable;
  Engine slow(settings, slowTable);
  slow.CountSavings(true);
  const std::size_t window = 1 + input.size() % 29;
  const Run slowRun = Convert(slow, input, dir, window);
  if (slowRun.pass1 != kPassOk || slowRun.pass2 != kPassOk) return "the event-by-event passes failed";
  if (slowRun.mid != run.mid) return "pass 1: the fast path and the event-by-event loop differ";
  if (slowRun.fin != run.fin) return "pass 2: the fast path and the event-by-event loop differ";

  std::vector<Track> tracks;
  const Bytes& final = run.fin;  // the tracks' events point into it
  std::string fault = ReadFinal(final, src, &tracks);
  if (!fault.empty()) return fault;
  if (tracks.size() != src.tracks.size())
    return "track count: source " + std::to_string(src.tracks.size()) + ", final " + std::to_string(tracks.size());
  if (!order.ordered || order.next != static_cast<int>(tracks.size())) return "track reports out of order";
  std::size_t complete = src.tracks.empty() || src.tracks.back().complete || src.tracks.back().fenced
                             ? src.tracks.size()
                             : src.tracks.size() - 1;
  if (table.trackCount != static_cast<int>(complete)) return "scan counted " + std::to_string(table.trackCount) + " tracks";
  if (rules != Rules::kNone) return "";

  // No rules: every event stays at its time, but for what the passes drop
  // by design. Tracks below the first listed one get every rule.
  std::size_t firstTrack = src.header[9];
  for (std::size_t t = firstTrack; t < tracks.size(); ++t) {
    fault = CompareTrack(src.tracks[t], tracks[t], t);
    if (!fault.empty()) return fault;
  }
  return "";
}

std::string CheckInput(const Bytes& input) {
  std::string fault = CheckConversion(input, Rules::kAll);
  if (!fault.empty()) return "all rules: " + fault;
  if (input.empty()) return "";
  if (input[input.size() / 2] % 3 != 0) {
    fault = CheckConversion(input, Rules::kNone);
    return fault.empty() ? "" : "no rules: " + fault;
  }
  fault = CheckConversion(input, Rules::kAllKeepMac);
  return fault.empty() ? "" : "all rules, mac 0: " + fault;
}

}  // namespace velmora::fuzz
