#include "verify/smf_reader.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/open_file.h"

namespace velmora {

namespace {

// A file read through a small buffer, or bytes in memory read in place, with
// a position to seek to and an end that reads stop at (the end of a track's
// chunk). The buffer is a window on the file at base_; in memory the window
// is every byte from base_ on.
class Reader {
 public:
  ~Reader() {
    if (file_ && !shared_) std::fclose(file_);
  }
  bool Open(const std::string& path) {
    file_ = OpenFile(path, "rb");
    if (!file_ || std::fseek(file_, 0, SEEK_END) != 0) return false;
    size_ = std::ftell(file_);
    end_ = size_;
    buffer_.resize(1 << 16);
    bytes_ = buffer_.data();
    return size_ >= 0 && std::fseek(file_, 0, SEEK_SET) == 0;
  }
  // A window of `buffer` bytes on a file that other readers share: each
  // refill moves the file to where this reader stands.
  void OpenShared(std::FILE* file, int64_t size, std::size_t buffer) {
    file_ = file;
    shared_ = true;
    size_ = end_ = size;
    buffer_.resize(buffer);
    bytes_ = buffer_.data();
  }
  void OpenMemory(std::string_view bytes) {
    memory_ = reinterpret_cast<const unsigned char*>(bytes.data());
    size_ = end_ = static_cast<int64_t>(bytes.size());
    Window();
    Limit();
  }
  int64_t Size() const { return size_; }
  int64_t Tell() const { return base_ + next_; }
  int64_t Origin() const { return origin_; }
  // From here on the reader holds the `size` bytes at `origin` alone, as a
  // file of their own.
  void Narrow(int64_t origin, int64_t size) {
    size_ = end_ = size;
    base_ = next_ = 0;
    if (file_) {
      origin_ += origin;
      filled_ = 0;
      if (!shared_) std::fseek(file_, static_cast<long>(origin_), SEEK_SET);
    } else {
      memory_ += origin;
      Window();
    }
    Limit();
  }
  void StopAt(int64_t end) {
    end_ = std::min(end, size_);
    Limit();
  }
  void Seek(int64_t pos) {
    if (pos >= base_ && pos <= base_ + filled_) {
      next_ = pos - base_;
    } else {
      base_ = pos;
      next_ = filled_ = 0;
      if (!file_) {
        Window();
      } else if (!shared_) {
        std::fseek(file_, static_cast<long>(origin_ + pos), SEEK_SET);
      }
    }
    Limit();
  }
  int Get() {
    if (next_ < limit_) return bytes_[next_++];
    if (Tell() >= end_ || !file_) return -1;
    base_ += filled_;
    next_ = 0;
    if (shared_) std::fseek(file_, static_cast<long>(origin_ + base_), SEEK_SET);
    filled_ = static_cast<int64_t>(std::fread(buffer_.data(), 1, buffer_.size(), file_));
    Limit();
    return next_ < limit_ ? bytes_[next_++] : -1;
  }
  // The bytes that can be read without a refill, for a walk that decodes
  // them in place and then moves on by Advance.
  const unsigned char* Cursor() const { return bytes_ + next_; }
  int64_t Available() const { return limit_ - next_; }
  void Advance(int64_t count) { next_ += count; }
  uint32_t Big(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | (Get() & 0xFF);
    return value;
  }
  // A variable-length quantity; -1 when the reads ran out. `*bytes` is its length.
  int64_t VarLen(int* bytes) {
    int64_t value = 0;
    for (*bytes = 1;; ++*bytes) {
      int b = Get();
      if (b < 0) return -1;
      value = (value << 7 | (b & 0x7F)) & 0xFFFFFFFF;
      if (b < 0x80) return value;
    }
  }
  // `count` bytes, or stepped over when `out` is null; false when the reads
  // ran out. `*out` views the window where it holds them, or else `copy`.
  bool Take(int64_t count, std::string_view* out, std::string* copy) {
    if (count > end_ - Tell()) {
      Seek(end_);
      return false;
    }
    if (!out || count <= Available()) {
      if (out)
        *out = std::string_view(reinterpret_cast<const char*>(Cursor()), static_cast<std::size_t>(count));
      Seek(Tell() + count);
      return true;
    }
    copy->clear();
    for (int64_t i = 0; i < count; ++i) copy->push_back(static_cast<char>(Get()));
    *out = *copy;
    return true;
  }
  // Whether "MTrk" stands at `pos`, even with its length cut off by the
  // end, or with `anyName` a whole chunk header of any four printable
  // characters.
  bool ChunkAt(int64_t pos, bool anyName) {
    int64_t back = Tell(), end = end_;
    end_ = size_;
    Seek(pos);
    bool chunk = pos + (anyName ? 8 : 4) <= size_;
    for (int i = 0; i < 4 && chunk; ++i) {
      int b = Get();
      chunk = anyName ? b >= 0x20 && b < 0x7F : b == "MTrk"[i];
    }
    end_ = end;
    Seek(back);
    return chunk;
  }

 private:
  // Reads stop at the end of the window or at end_, whichever is nearer.
  void Limit() { limit_ = std::min(filled_, end_ - base_); }
  // In memory: the window runs from base_ to the end of the bytes.
  void Window() {
    int64_t from = std::min(base_, size_);
    bytes_ = memory_ + from;
    filled_ = size_ - from;
  }

  std::FILE* file_ = nullptr;
  bool shared_ = false;                    // file_ is another's: seek before each read
  const unsigned char* memory_ = nullptr;  // the bytes read in memory
  std::vector<unsigned char> buffer_;      // the window on a file
  const unsigned char* bytes_ = nullptr;   // the window: buffer_, or into memory_
  int64_t size_ = -1, end_ = 0, base_ = 0, next_ = 0, filled_ = 0, limit_ = 0;
  int64_t origin_ = 0;  // where the bytes read stand in the file
};

template <typename Sink>
class Walk {
 public:
  Walk(Reader& in, bool withData, Sink* sink, std::string* fault)
      : in_(in), withData_(withData), sink_(sink), fault_(fault) {}

  // One track's events from the reader's position. True when its
  // end-of-track event was read; the reader then stands right behind it.
  bool Track(uint32_t index) {
    uint64_t time = 0, endTime = 0;
    int running = 0;  // channel running status; 0 before the track's first
    for (;;) {
      ChannelRun(index, &time, &running);
      endTime = time;
      SmfEvent e;
      Step step = NextEvent(index, &time, &running, &e);
      if (step == Step::kStop) break;
      endTime = time;
      if (step == Step::kEndOfTrack) {
        sink_->TrackEnd(SmfEnding::kEndOfTrack, time);
        return true;
      }
      sink_->Event(e, data_);
    }
    sink_->TrackEnd(in_.Tell() < in_.Size() ? SmfEnding::kChunkEnd : SmfEnding::kFileEnd, endTime);
    return false;
  }

  enum class Step : uint8_t { kEvent, kEndOfTrack, kStop };
  // The next event of track `index` from the reader's position, *time and
  // *running (0 before the track's first channel status) as they stand
  // before it; kStop where the track's bytes end first. Its data, if any,
  // is data() until the next call.
  Step NextEvent(uint32_t index, uint64_t* time, int* running, SmfEvent* e) {
    data_ = std::string_view();
    int length;
    int64_t delta = in_.VarLen(&length);
    if (delta < 0) return Step::kStop;
    if (length > 4) Fault("a delta time of more than four bytes");
    *e = SmfEvent{*time + static_cast<uint64_t>(delta), index, 0, 0, 0, 0, 0, 0};
    int status = in_.Get();
    int first = -1;
    if (status >= 0 && status < 0x80) {
      if (*running) {
        first = status;
        status = *running;
      } else {
        Fault("data bytes with no status");
        while (status >= 0 && status < 0x80) status = in_.Get();
      }
    }
    if (status < 0) return Step::kStop;
    e->status = static_cast<uint8_t>(status);
    bool whole = status < 0xF0                      ? Channel(e, first, running)
                 : status == 0xFF                   ? Meta(e)
                 : status == 0xF0 || status == 0xF7 ? Exclusive(e)
                                                    : Stray(e);
    if (!whole) return Step::kStop;
    *time = e->time;
    return status == 0xFF && e->type == 0x2F ? Step::kEndOfTrack : Step::kEvent;
  }
  std::string_view data() const { return data_; }

  void Fault(const char* what) {
    if (fault_->empty()) *fault_ = what;
  }

 private:
  // Channel events decoded in the reader's buffer, while it holds more than
  // the longest of those taken here (a delta time of two bytes, a status,
  // two data bytes); anything else is left to the walk event by event.
  void ChannelRun(uint32_t index, uint64_t* time, int* running) {
    const unsigned char* const start = in_.Cursor();
    const unsigned char* const stop = start + std::max<int64_t>(in_.Available() - 4, 0);
    const unsigned char* p = start;
    unsigned status = static_cast<unsigned>(*running);
    uint64_t t = *time;
    while (p < stop) {
      unsigned delta = p[0];
      int n = 1;
      if (delta & 0x80) {
        if (p[1] & 0x80) break;
        delta = (delta & 0x7F) << 7 | p[1];
        n = 2;
      }
      if (p[n] >= 0x80) {
        if (p[n] >= 0xF0) break;
        status = p[n++];
      } else if (status == 0) {
        break;
      }
      SmfEvent e{t + delta, index, 0, 0, static_cast<uint8_t>(status), 0, p[n], 0};
      if ((status & 0xE0) == 0xC0) {
        n += 1;
      } else {
        e.d2 = p[n + 1];
        n += 2;
      }
      t = e.time;
      sink_->Event(e, std::string_view());
      p += n;
    }
    in_.Advance(p - start);
    *running = static_cast<int>(status);
    *time = t;
  }

  bool Channel(SmfEvent* e, int first, int* running) {
    *running = e->status;
    int d1 = first >= 0 ? first : in_.Get();
    int d2 = (e->status & 0xE0) == 0xC0 ? 0 : in_.Get();
    e->d1 = static_cast<uint8_t>(d1);
    e->d2 = static_cast<uint8_t>(d2);
    return d1 >= 0 && d2 >= 0;
  }
  bool Meta(SmfEvent* e) {
    int type = in_.Get();
    e->type = static_cast<uint8_t>(type);
    if (type == 0x2F) {
      // One length byte: the event has no data, whatever it says.
      int length = in_.Get();
      if (length > 0) Fault("an end-of-track event with a length other than 0");
      return length >= 0;
    }
    return type >= 0 && Data(e);
  }
  bool Exclusive(SmfEvent* e) { return Data(e); }
  bool Stray(SmfEvent* e) {
    Fault("a system status byte");
    int b = in_.Get();
    e->d1 = static_cast<uint8_t>(b);
    return b >= 0;
  }
  // The length and the data of a meta or exclusive event.
  bool Data(SmfEvent* e) {
    int bytes;
    int64_t length = in_.VarLen(&bytes);
    if (length < 0) return false;
    if (bytes > 4) Fault("a length of more than four bytes");
    e->length = static_cast<uint32_t>(length);
    data_ = std::string_view();
    return in_.Take(length, withData_ ? &data_ : nullptr, &copy_);
  }

  Reader& in_;
  bool withData_;          // whether data_ is read, or stepped over
  std::string_view data_;  // the data of the last meta or exclusive event
  std::string copy_;       // where it is copied when the reader's window cuts it
  Sink* sink_;
  std::string* fault_;
};

uint32_t Little(Reader& in) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in.Get() & 0xFF) << (8 * i);
  return value;
}

// A RIFF form of type RMID: the reader is narrowed to the data of its first
// data chunk, which must hold "MThd" and fit in the file. False for any
// other RIFF form; a file that is no RIFF form is left as it is.
bool NarrowToRmidData(Reader& in, std::string* fault) {
  in.Seek(0);
  if (in.Big(4) != 0x52494646) {  // "RIFF"
    in.Seek(0);
    return true;
  }
  const uint32_t formLength = Little(in);
  if (in.Big(4) != 0x524D4944) return false;  // "RMID"
  if (8 + static_cast<int64_t>(formLength) != in.Size()) *fault = "an RMID container whose RIFF length is not its size";
  for (int64_t pos = 12; pos + 8 <= in.Size();) {
    in.Seek(pos);
    const uint32_t type = in.Big(4), length = Little(in);
    if (type == 0x64617461) {  // "data"
      if (pos + 8 + static_cast<int64_t>(length) > in.Size() || in.Big(4) != 0x4D546864) return false;
      in.Narrow(pos + 8, length);
      return true;
    }
    pos += 8 + static_cast<int64_t>(length) + (length & 1);
  }
  return false;
}

// The header chunk, at the start or behind a MacBinary header; false where
// there is none.
bool ReadHeader(Reader& in, SmfHeader* header, std::string* fault) {
  fault->clear();
  if (!NarrowToRmidData(in, fault)) return false;
  int64_t pos = in.Get() == 'M' ? 0 : 128;
  in.Seek(pos);
  uint32_t tag = in.Big(4), headerLength = in.Big(4);
  header->format = static_cast<int>(in.Big(2));
  header->declaredTracks = static_cast<int>(in.Big(2));
  header->division = static_cast<int>(in.Big(2));
  header->start = static_cast<uint32_t>(pos);
  header->length = headerLength;
  header->spans.clear();
  header->origin = in.Origin();
  header->size = in.Size();
  return tag == 0x4D546864 && headerLength >= 6 && pos + 14 <= in.Size();  // "MThd"
}

// The walk of a whole file, for any sink: a concrete one has its calls inlined.
template <typename Sink>
bool WalkReader(Reader& in, bool withData, Sink* sink, SmfHeader* header, std::string* fault,
                std::string* error) {
  if (!ReadHeader(in, header, fault)) {
    *error = "not a Standard MIDI File";
    return false;
  }
  Walk<Sink> walk(in, withData, sink, fault);
  if (header->start != 0) walk.Fault("a MacBinary header");
  int64_t pos = int64_t{header->start} + 8 + header->length;
  uint32_t tracks = 0;
  while (pos + 8 <= in.Size()) {
    in.Seek(pos);
    uint32_t tag = in.Big(4);
    int64_t declaredEnd = pos + 8 + in.Big(4);
    if (tag != 0x4D54726B) {  // "MTrk": a foreign chunk is stepped over, as a reader skips it
      if (tag == 0x4D546864 || !in.ChunkAt(pos, true) || declaredEnd > in.Size()) {
        walk.Fault("a chunk that is no track");
        break;
      }
      pos = declaredEnd;
      continue;
    }
    bool chunkEnds = declaredEnd == in.Size() || (declaredEnd > pos + 8 && in.ChunkAt(declaredEnd, true));
    in.StopAt(chunkEnds ? declaredEnd : in.Size());
    header->spans.push_back({in.Tell(), chunkEnds ? declaredEnd : in.Size()});
    bool ended = walk.Track(tracks++);
    in.StopAt(in.Size());
    if (!ended || in.Tell() != declaredEnd)
      walk.Fault("a track that does not end with its end-of-track event");
    if (!ended && !chunkEnds) {
      pos = in.Size();
      break;
    }
    pos = ended ? in.Tell() : declaredEnd;
    if (ended && !in.ChunkAt(pos, false) && declaredEnd > pos && declaredEnd <= in.Size()) pos = declaredEnd;
  }
  if (pos + 8 > in.Size() && in.ChunkAt(pos, false)) {
    // A track chunk whose length the file's end cuts off: a track with no events.
    in.Seek(in.Size());
    header->spans.push_back({in.Size(), in.Size()});
    walk.Track(tracks++);
    walk.Fault("a track that does not end with its end-of-track event");
    pos = in.Size();
  }
  if (pos != in.Size()) walk.Fault("bytes after the last track");
  if (static_cast<uint32_t>(header->declaredTracks) != std::min<uint32_t>(tracks, 0xFFFF))
    walk.Fault("a header that counts another number of tracks");
  return true;
}

template <typename Sink>
bool WalkFile(const std::string& path, bool withData, Sink* sink, SmfHeader* header, std::string* fault,
              std::string* error) {
  Reader in;
  if (!in.Open(path)) {
    fault->clear();
    *error = "cannot be read";
    return false;
  }
  return WalkReader(in, withData, sink, header, fault, error);
}

// Counts the note-ons with a velocity of each track, and takes down how
// each ends (into `ends` when there is one).
class Counter {
 public:
  Counter(std::vector<NoteCounts>* tracks, std::vector<SmfTrack>* ends) : tracks_(tracks), ends_(ends) {}
  void Event(const SmfEvent& e, std::string_view) {
    // Added without a branch: whether an event is a note-on follows no pattern.
    track_[e.status & 0x0F] += (e.status >> 4 == 9) & (e.d1 < 0x80) & (e.d2 - 1u < 0x7Fu);
  }
  void TrackEnd(SmfEnding ending, uint64_t endTime) {
    tracks_->push_back(track_);
    track_ = NoteCounts{};
    if (ends_) ends_->push_back({ending == SmfEnding::kEndOfTrack, endTime});
  }

 private:
  std::vector<NoteCounts>* tracks_;
  std::vector<SmfTrack>* ends_;
  NoteCounts track_{};
};

// Takes down how each track ends.
class TrackEnds : public SmfSink {
 public:
  explicit TrackEnds(std::vector<SmfTrack>* tracks) : tracks_(tracks) {}
  void Event(const SmfEvent&, std::string_view) override {}
  void TrackEnd(SmfEnding ending, uint64_t endTime) override {
    tracks_->push_back({ending == SmfEnding::kEndOfTrack, endTime});
  }

 private:
  std::vector<SmfTrack>* tracks_;
};

}  // namespace

bool WalkSmf(const std::string& path, bool withData, SmfSink* sink, SmfHeader* header, std::string* fault,
             std::string* error) {
  return WalkFile(path, withData, sink, header, fault, error);
}

bool WalkSmfBytes(std::string_view bytes, bool withData, SmfSink* sink, SmfHeader* header, std::string* fault,
                  std::string* error) {
  Reader in;
  in.OpenMemory(bytes);
  return WalkReader(in, withData, sink, header, fault, error);
}

namespace {

// The notes of one track chunk read on its own, and how it ends.
class TrackCounter {
 public:
  void Event(const SmfEvent& e, std::string_view) {
    counts[e.status & 0x0F] += (e.status >> 4 == 9) & (e.d1 < 0x80) & (e.d2 - 1u < 0x7Fu);
  }
  void TrackEnd(SmfEnding ending, uint64_t endTime) { end = {ending == SmfEnding::kEndOfTrack, endTime}; }
  NoteCounts counts{};
  SmfTrack end;
};

// The track chunks of a file whose chunk lengths hold: each chunk stands
// where the one before it ends, up to the end of the file, and the header
// counts them. Empty where anything else stands (the walk of the whole file
// then says what); foreign chunks are stepped over as the walk steps over them.
std::vector<SmfSpan> TrustedChunks(Reader& in, const SmfHeader& header, const std::string& fault) {
  std::vector<SmfSpan> spans;
  if (!fault.empty() || header.start != 0) return {};
  int64_t pos = 8 + int64_t{header.length};
  while (pos + 8 <= in.Size()) {
    in.Seek(pos);
    const uint32_t tag = in.Big(4);
    const int64_t end = pos + 8 + in.Big(4);
    if (end > in.Size() || !in.ChunkAt(pos, true) || tag == 0x4D546864) return {};  // "MThd"
    if (tag == 0x4D54726B) {  // "MTrk": it ends where another chunk starts, or with the file
      if (end != in.Size() && !in.ChunkAt(end, true)) return {};
      spans.push_back({pos + 8, end});
    }
    pos = end;
  }
  if (pos != in.Size() || spans.size() != static_cast<std::size_t>(header.declaredTracks)) return {};
  return spans;
}

// The counts of each chunk of `spans`, on `workers` threads with a reader
// of their own; false unless every chunk is a well-formed track that ends
// with its end-of-track event right at its end.
bool CountChunks(const std::string& path, const SmfHeader& header, const std::vector<SmfSpan>& spans, int workers,
                 std::vector<NoteCounts>* tracks, std::vector<SmfTrack>* ends) {
  std::vector<NoteCounts> counts(spans.size());
  std::vector<SmfTrack> ended(spans.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> whole{true};
  auto work = [&] {
    Reader in;
    if (!in.Open(path)) {
      whole = false;
      return;
    }
    in.Narrow(header.origin, header.size);
    for (std::size_t t; whole && (t = next++) < spans.size();) {
      in.StopAt(in.Size());
      in.Seek(spans[t].begin);
      in.StopAt(spans[t].end);
      TrackCounter counter;
      std::string fault;
      Walk<TrackCounter> walk(in, false, &counter, &fault);
      if (!walk.Track(static_cast<uint32_t>(t)) || in.Tell() != spans[t].end || !fault.empty()) whole = false;
      counts[t] = counter.counts;
      ended[t] = counter.end;
    }
  };
  std::vector<std::thread> threads;
  for (int w = 1; w < std::min<int>(workers, static_cast<int>(spans.size())); ++w) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  if (!whole) return false;
  *tracks = std::move(counts);
  *ends = std::move(ended);
  return true;
}

}  // namespace

bool CountNotes(const std::string& path, std::vector<NoteCounts>* tracks, std::string* fault,
                std::string* error, int workers, SmfLayout* layout) {
  SmfLayout shape;
  if (workers > 1) {
    Reader in;
    if (in.Open(path) && ReadHeader(in, &shape.header, fault)) {
      shape.header.spans = TrustedChunks(in, shape.header, *fault);
      if (shape.header.spans.size() > 1 &&
          CountChunks(path, shape.header, shape.header.spans, workers, tracks, &shape.tracks)) {
        if (layout) *layout = std::move(shape);
        return true;
      }
    }
  }
  tracks->clear();
  shape.tracks.clear();
  Counter counter(tracks, &shape.tracks);
  if (!WalkFile(path, false, &counter, &shape.header, fault, error)) return false;
  if (layout) *layout = std::move(shape);
  return true;
}

// One track read on its own: a small window on the shared file.
struct SmfMergedWalk::Cursor {
  Cursor(std::FILE* file, int64_t size, const SmfHeader& header, const SmfSpan& span, uint32_t index)
      : walk(in, true, nullptr, &fault), index(index) {
    // The windows share about kWindows bytes, each of them at least a page:
    // what the walk holds grows with the tracks, and few tracks refill
    // their windows seldom.
    const std::size_t share = kWindows / std::max<std::size_t>(header.spans.size(), 1);
    const auto length = static_cast<std::size_t>(std::max<int64_t>(span.end - span.begin, 0));
    in.OpenShared(file, size, std::clamp<std::size_t>(std::min(share, length + 1), 4096, kWindows / 16));
    in.Narrow(header.origin, header.size);
    in.Seek(span.begin);
    in.StopAt(span.end);
  }
  static constexpr std::size_t kWindows = std::size_t{1} << 20;
  // Moves to the track's next event; false once there is none.
  bool Advance() {
    live = live && walk.NextEvent(index, &time, &running, &event) == Walk<SmfSink>::Step::kEvent;
    return live;
  }

  Reader in;
  std::string fault;  // the first walk told it already
  Walk<SmfSink> walk;
  uint32_t index;
  uint64_t time = 0;
  int running = 0;
  bool live = true;
  SmfEvent event{};
};

SmfMergedWalk::SmfMergedWalk() = default;

SmfMergedWalk::~SmfMergedWalk() {
  cursors_.clear();
  if (file_) std::fclose(file_);
}

bool SmfMergedWalk::Open(const std::string& path, std::string* error, const SmfLayout* layout) {
  if (layout) {
    header_ = layout->header;
    tracks_ = layout->tracks;
  } else {
    std::string fault;
    TrackEnds ends(&tracks_);
    if (!WalkFile(path, false, &ends, &header_, &fault, error)) return false;
  }
  file_ = OpenFile(path, "rb");
  int64_t size = -1;
  if (file_ && std::fseek(file_, 0, SEEK_END) == 0) size = std::ftell(file_);
  if (size < 0) {
    *error = "cannot be read";
    return false;
  }
  for (uint32_t t = 0; t < header_.spans.size(); ++t) {
    cursors_.push_back(std::make_unique<Cursor>(file_, size, header_, header_.spans[t], t));
    if (cursors_.back()->Advance()) Push(t);
  }
  return true;
}

// The heap holds the tracks that have an event left, the earliest event on
// top, of equal times the lowest track's.
bool SmfMergedWalk::Later(uint32_t a, uint32_t b) const {
  uint64_t x = cursors_[a]->event.time, y = cursors_[b]->event.time;
  return x != y ? x > y : a > b;
}

void SmfMergedWalk::Push(uint32_t track) {
  heap_.push_back(track);
  std::push_heap(heap_.begin(), heap_.end(), [this](uint32_t a, uint32_t b) { return Later(a, b); });
}

const SmfEvent* SmfMergedWalk::Next(std::string_view* data) {
  // The track of the last event goes on while its next one comes first.
  bool stays = current_ >= 0 && cursors_[current_]->Advance();
  if (stays && !heap_.empty() && Later(static_cast<uint32_t>(current_), heap_.front())) {
    Push(static_cast<uint32_t>(current_));
    stays = false;
  }
  if (!stays) {
    if (heap_.empty()) return nullptr;
    std::pop_heap(heap_.begin(), heap_.end(), [this](uint32_t a, uint32_t b) { return Later(a, b); });
    current_ = static_cast<int>(heap_.back());
    heap_.pop_back();
  }
  const Cursor& c = *cursors_[current_];
  *data = c.walk.data();
  return &c.event;
}

}  // namespace velmora
