#include "verify/note_count.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace velmora {

namespace {

// A file read through a small buffer, with a position to seek to and an end
// that reads stop at (the end of a track's chunk).
class Reader {
 public:
  ~Reader() {
    if (file_) std::fclose(file_);
  }
  bool Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_ || std::fseek(file_, 0, SEEK_END) != 0) return false;
    size_ = std::ftell(file_);
    end_ = size_;
    return size_ >= 0 && std::fseek(file_, 0, SEEK_SET) == 0;
  }
  int64_t Size() const { return size_; }
  int64_t Tell() const { return base_ + next_; }
  void StopAt(int64_t end) {
    end_ = end < size_ ? end : size_;
    Limit();
  }
  void Seek(int64_t pos) {
    if (pos >= base_ && pos <= base_ + filled_) {
      next_ = pos - base_;
    } else {
      base_ = pos;
      next_ = filled_ = 0;
      std::fseek(file_, static_cast<long>(pos), SEEK_SET);
    }
    Limit();
  }
  int Get() {
    if (next_ < limit_) return buffer_[next_++];
    if (Tell() >= end_) return -1;
    base_ += filled_;
    next_ = 0;
    filled_ = static_cast<int64_t>(std::fread(buffer_.data(), 1, buffer_.size(), file_));
    Limit();
    return next_ < limit_ ? buffer_[next_++] : -1;
  }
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
      value = value << 7 | (b & 0x7F);
      if (b < 0x80) return value;
    }
  }
  // Whether a chunk header stands at `pos`: "MTrk", or with `anyName` any
  // four printable characters.
  bool ChunkAt(int64_t pos, bool anyName) {
    int64_t back = Tell(), end = end_;
    end_ = size_;
    Seek(pos);
    bool chunk = pos + 8 <= size_;
    for (int i = 0; i < 4 && chunk; ++i) {
      int b = Get();
      chunk = anyName ? b >= 0x20 && b < 0x7F : b == "MTrk"[i];
    }
    Seek(back);
    end_ = end;
    return chunk;
  }

 private:
  std::FILE* file_ = nullptr;
  // Reads stop at the end of the buffer or at end_, whichever is nearer.
  void Limit() { limit_ = std::min(filled_, end_ - base_); }

  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(1 << 16);
  int64_t size_ = -1, end_ = 0, base_ = 0, next_ = 0, filled_ = 0, limit_ = 0;
};

using Notes = std::array<uint32_t, 16>;  // note-ons with a velocity, per channel

struct Reading {
  std::vector<Notes> tracks;
  std::string fault;  // strict reading: why the file is not well-formed
};

// The events of one track from the reader's position: notes are counted,
// everything else is stepped over. Channel running status carries across
// meta and exclusive events; data bytes before the track's first channel
// status belong to no event. True when the end-of-track event was read;
// then the reader stands right behind it.
bool WalkTrack(Reader& in, bool strict, Notes* notes, std::string* fault) {
  int running = 0;
  for (;;) {
    int length;
    if (in.VarLen(&length) < 0) return false;
    if (strict && length > 4) *fault = "a delta time of more than four bytes";
    int status = in.Get();
    int d1 = -1;
    if (status >= 0 && status < 0x80) {
      if (running) {
        d1 = status;
        status = running;
      } else {
        if (strict) *fault = "data bytes with no status";
        while (status >= 0 && status < 0x80) status = in.Get();
      }
    }
    if (status < 0) return false;
    if (status < 0xF0) {
      running = status;
      if (d1 < 0) d1 = in.Get();
      int d2 = (status & 0xE0) == 0xC0 ? 0 : in.Get();
      if (d2 < 0) return false;
      if ((status & 0xF0) == 0x90 && d1 < 0x80 && d2 > 0 && d2 < 0x80) ++(*notes)[status & 0x0F];
    } else if (status == 0xFF) {
      int type = in.Get();
      int64_t size = in.VarLen(&length);
      if (size < 0) return false;
      if (type == 0x2F) return true;
      in.Seek(in.Tell() + size);
    } else if (status == 0xF0 || status == 0xF7) {
      int64_t size = in.VarLen(&length);
      if (size < 0) return false;
      in.Seek(in.Tell() + size);
    } else {
      if (strict) *fault = "a system status byte";
      in.Get();  // taken with one byte, as a converter reads it
    }
  }
}

// Reads the file's tracks: each MTrk chunk up to its end-of-track event, or
// to the end of its chunk where the file ends or another chunk starts there,
// or to the end of the file; between tracks, the rest of a chunk and
// foreign chunks are stepped over. Strictly (a converted file): one chunk
// after another, each ending with its end-of-track event, as many as the
// header counts.
bool ReadNotes(const std::string& path, bool strict, Reading* r) {
  Reader in;
  if (!in.Open(path)) return false;
  int64_t pos = in.Get() == 'M' ? 0 : 128;
  if (strict && pos != 0) r->fault = "a MacBinary header";
  in.Seek(pos);
  if (in.Big(4) != 0x4D546864) return false;  // "MThd"
  uint32_t headerLength = in.Big(4);
  in.Big(2);
  uint32_t declaredTracks = in.Big(2);
  if (headerLength < 6) return false;
  pos += 8 + headerLength;
  for (;;) {
    if (pos + 8 > in.Size()) break;
    in.Seek(pos);
    uint32_t tag = in.Big(4);
    int64_t declaredEnd = pos + 8 + in.Big(4);
    if (tag != 0x4D54726B) {  // "MTrk"
      if (strict) r->fault = "a chunk that is no track";
      if (tag == 0x4D546864 || !in.ChunkAt(pos, true) || declaredEnd > in.Size()) break;
      pos = declaredEnd;
      continue;
    }
    bool fenced = declaredEnd == in.Size() || (declaredEnd > pos + 8 && in.ChunkAt(declaredEnd, true));
    in.StopAt(fenced ? declaredEnd : in.Size());
    r->tracks.emplace_back();
    bool ended = WalkTrack(in, strict, &r->tracks.back(), &r->fault);
    in.StopAt(in.Size());
    if (strict && (!ended || in.Tell() != declaredEnd)) r->fault = "a track that does not end with its end-of-track event";
    if (!ended && !fenced) break;
    pos = ended ? in.Tell() : declaredEnd;
    if (ended && !in.ChunkAt(pos, false) && declaredEnd > pos && declaredEnd <= in.Size()) pos = declaredEnd;
  }
  if (strict && pos != in.Size()) r->fault = "bytes after the last track";
  if (strict && declaredTracks != std::min<std::size_t>(r->tracks.size(), 0xFFFF)) r->fault = "a header that counts another number of tracks";
  return true;
}

}  // namespace

std::string NotesLost(const std::string& source, const std::string& result) {
  Reading before, after;
  if (!ReadNotes(source, false, &before)) return std::string();  // nothing there to lose
  if (!ReadNotes(result, true, &after)) return "the result cannot be read";
  if (!after.fault.empty()) return "the result is not a well-formed MIDI file: " + after.fault;
  std::string lost;
  int shown = 0, more = 0;
  for (std::size_t t = 0; t < before.tracks.size() || t < after.tracks.size(); ++t) {
    static const Notes kNone{};
    const Notes& a = t < before.tracks.size() ? before.tracks[t] : kNone;
    const Notes& b = t < after.tracks.size() ? after.tracks[t] : kNone;
    for (int c = 0; c < 16; ++c) {
      if (a[c] == b[c]) continue;
      if (shown == 5) {
        ++more;
        continue;
      }
      char line[96];
      std::snprintf(line, sizeof line, "%strack %zu, channel %d: %u notes in the source, %u in the result",
                    shown ? "; " : "", t, c + 1, a[c], b[c]);
      lost += line;
      ++shown;
    }
  }
  if (more) lost += "; and " + std::to_string(more) + " more";
  return lost;
}

}  // namespace velmora
