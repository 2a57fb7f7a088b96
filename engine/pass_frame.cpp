// What both passes share: variable-length quantities, track headers, the
// deletion marker, opening and closing a pass, and progress.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/passes.h"

namespace velmora {

uint32_t Passes::ReadVarLenTail(InStream& file, int firstByte) {
  if (firstByte < 0) return 0;
  uint32_t value = static_cast<uint32_t>(firstByte) & 0x7F;
  for (;;) {
    int b = file.Get();
    if (b < 0) return value;
    value = (value << 7) | (b & 0x7F);
    if (b < 0x80) return value;
  }
}

uint32_t Passes::CopyVarLenTail(int firstByte) {
  if (firstByte < 0) return 0;
  uint32_t value = static_cast<uint32_t>(firstByte) & 0x7F;
  for (;;) {
    int b = in_.Get();
    if (b < 0) return value;
    out_.Put(b);
    value = (value << 7) | (b & 0x7F);
    if (b < 0x80) return value;
  }
}

void Passes::WriteVarLen(uint64_t value) {
  // Callers keep the value at or below kMaxVarLen; the mask only guards the
  // encoding so it can never exceed four bytes.
  uint32_t v = static_cast<uint32_t>(value & kMaxVarLen);
  if (v >= 1u << 21) out_.Put(0x80 | (v >> 21));
  if (v >= 1u << 14) out_.Put(0x80 | ((v >> 14) & 0x7F));
  if (v >= 1u << 7) out_.Put(0x80 | ((v >> 7) & 0x7F));
  out_.Put(v & 0x7F);
}

void Passes::CopyBytes(uint64_t count) {
  while (count-- > 0) {
    int b = in_.Get();
    if (b < 0) return;
    out_.Put(b);
  }
}

bool ReadTag(InStream& in, const char* tag, bool* nothingThere) {
  bool match = true;
  for (int i = 0; i < 4; ++i) {
    int b = in.Get();
    if (b < 0) {
      if (i == 0 && nothingThere) *nothingThere = true;
      return false;
    }
    if (b != static_cast<unsigned char>(tag[i])) match = false;
  }
  return match;
}

uint32_t ReadBig32(InStream& in) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | (in.Get() & 0xFF);
  return value;
}

void WriteBig32(OutStream& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.Put((value >> shift) & 0xFF);
}

bool ReadChunkHeader(InStream& in, ChunkHeader* h) {
  for (unsigned char& b : h->tag) b = static_cast<unsigned char>(in.Get());
  h->length = ReadBig32(in);
  return !in.AtEnd();
}

bool IsForeignTag(const unsigned char* tag) {
  if (std::memcmp(tag, "MThd", 4) == 0 || std::memcmp(tag, "MTrk", 4) == 0) return false;
  for (int i = 0; i < 4; ++i)
    if (tag[i] < 0x20 || tag[i] >= 0x7F) return false;
  return true;
}

bool ReadHeaderChunk(InStream& file, HeaderChunk* h) {
  h->macBinary = file.Get() != 'M';
  if (h->macBinary) {
    file.Seek(128);
    if (file.Get() != 'M') return false;
  }
  h->start = file.Tell() - 1;
  for (const char* p = "Thd"; *p; ++p)
    if (file.Get() != *p) return false;
  h->length = ReadBig32(file);
  file.Get();  // high byte of the format
  int low = file.Get();
  if (file.AtEnd()) return false;
  h->format = low;
  if (h->length < 6) return false;
  file.Skip(2);  // the track count
  h->division = (file.Get() & 0xFF) << 8;
  h->division |= file.Get() & 0xFF;
  file.Skip(h->length - 6);  // any extra header bytes
  return !file.AtEnd();
}

bool Passes::CopyTrackHeader(int index) {
  for (int c = 0; c < kChannels; ++c) {
    heldCount_[c] = -1;
    pressKept_[c] = false;
    pressMarkers_[c].clear();
  }
  if (!ReadTag(in_, "MTrk", nullptr)) return false;
  for (const char* p = "MTrk"; *p; ++p) out_.Put(*p);
  if (outLengthPos_.size() <= static_cast<std::size_t>(index)) {
    outLengthPos_.resize(index + 1, 0);
    newLength_.resize(index + 1, -1);
  }
  outLengthPos_[index] = out_.Tell();
  newLength_[index] = 0;
  uint32_t declared = ReadBig32(in_);
  WriteBig32(out_, declared);
  trackEventsStart_ = in_.Tell();
  declaredEnd_ = in_.Tell() + declared;
  if (fenceTracks_) FenceTrack(in_);
  trackRules_ = table_.RulesOf(index, rules_);
  SetChannelRules();
  StartTrackClock();
  lastStatus_ = 0xFF;  // the end-of-track event before this track
  afterChannelEvent_ = false;
  trackOpen_ = true;
  return true;
}

bool Passes::SkipTrackHeader(InStream& file) {
  if (!ReadTag(file, "MTrk", nullptr)) return false;
  table_.lengthFieldPos.resize(table_.trackCount + 1, 0);
  table_.lengthFieldPos[table_.trackCount] = file.Tell();
  uint32_t declared = ReadBig32(file);
  declaredEnd_ = file.Tell() + declared;
  FenceTrack(file);
  return true;
}

// A track that lacks its end-of-track event ends where its chunk says it
// does, if the file ends or another chunk starts there; a length that
// points anywhere else is not trusted, and the track reads on.
void Passes::FenceTrack(InStream& file) {
  int64_t end = declaredEnd_;
  if (end == file.Size() || (end > file.Tell() && end + 8 <= file.Size() && file.ChunkTagAt(end))) {
    file.SetFence(end);
  }
}

// After a track's end-of-track event, or the header chunk: moves to the
// next track chunk, which normally stands right there. Where it does not,
// bytes left inside the chunk behind that event are stepped over by the
// chunk's declared length; foreign chunks are kept where they stand. A
// second header chunk (two files joined), anything that is no chunk, or the
// end of the input ends the walk.
bool Passes::SeekNextTrack(InStream& file, std::vector<ForeignChunk>* found) {
  file.LiftFence();
  auto trackHere = [&file] {
    int64_t at = file.Tell();
    bool track = ReadTag(file, "MTrk", nullptr);
    file.Seek(at);
    return track;
  };
  if (trackHere()) return true;
  if (declaredEnd_ > file.Tell() && declaredEnd_ <= file.Size()) file.Seek(declaredEnd_);
  for (;;) {
    if (trackHere()) return true;
    int64_t at = file.Tell();
    ChunkHeader head;
    const bool chunk = ReadChunkHeader(file, &head) && IsForeignTag(head.tag);
    const int64_t size = 8 + static_cast<int64_t>(head.length);
    if (!chunk || at + size > file.Size()) {
      file.Seek(at);
      return false;
    }
    if (found) {
      found->push_back({at, size, table_.trackCount});
      file.Seek(at + size);
    } else {
      file.Seek(at);
      CopyBytes(size);
    }
  }
}

void Passes::EndTrackLength() {
  newLength_[trackIndex_] = static_cast<int32_t>(out_.Tell() - outLengthPos_[trackIndex_] - 4);
  trackOpen_ = false;
}

// How each pass reports its progress: once every threshold + 1 events,
// before the event, at the input read in fiftieths of its size plus base.
// Pass 1 fills the first half of the bar, pass 2 the second.
struct ProgressPace {
  int threshold;
  int base;
};
constexpr ProgressPace kFilterProgress = {200, 0};
constexpr ProgressPace kCompactProgress = {100, 50};

PassResult Passes::OpenPass(InStream& in, OutStream& out, bool firstPass, bool wholeFile) {
  bookedAtOpen_ = savings_.Total();
  fenceTracks_ = firstPass;
  trackCountPos_ = -1;
  trackIndex_ = 0;
  const ProgressPace pace = firstPass ? kFilterProgress : kCompactProgress;
  progressThreshold_ = pace.threshold;
  progressBase_ = pace.base;
  progressCounter_ = 0;
  trackOpen_ = false;
  outLengthPos_.clear();
  newLength_.clear();
  if (!in.IsOpen()) {
    failedPath_ = in.name();
    out.Close();
    return kCannotOpenInput;
  }
  if (!out.IsOpen()) {
    failedPath_ = out.name();
    in.Close();
    return kCannotCreateOutput;
  }
  in_ = std::move(in);
  out_ = std::move(out);
  progressStep_ = static_cast<int32_t>(in_.Size() / 50);
  if (wholeFile && !CopyFileHeader(firstPass)) {
    failedPath_ = in_.name();
    in_.Close();
    out_.Close();
    return kNotSmf;
  }
  return kPassOk;
}

// Copies what stands before the first track (a MacBinary header, which
// pass 1 keeps unless the mac rule is on, and the header chunk, extra header
// bytes included) and the first track's header. False when the input is no
// SMF we handle.
bool Passes::CopyFileHeader(bool firstPass) {
  HeaderChunk h;
  if (!ReadHeaderChunk(in_, &h)) return false;
  const int64_t end = in_.Tell();
  int64_t from = h.start;
  if (h.macBinary) {
    if (firstPass && !rules_[Rule::kMac]) {
      from = 0;
    } else {
      savings_[Saving::kMac] += 128;
    }
  }
  in_.Seek(from);
  trackCountPos_ = out_.Tell() + (h.start - from) + 10;
  CopyBytes(end - from);
  declaredEnd_ = end;
  // A header and nothing else is fine; foreign chunks and no track chunk
  // (a track whose type was lost) are not.
  if (!SeekNextTrack(in_)) return in_.Tell() == end && in_.Get() < 0;
  CopyTrackHeader(0);
  return true;
}

PassResult Passes::ClosePass() {
  out_.MarkEnd();
  // What the event bookings do not explain is a repair of a damaged file
  // (a cut-off event, bytes after the last track); 0 for a sound file.
  int64_t shrink = in_.Size() - out_.Tell();
  savings_[Saving::kOther] += shrink - (savings_.Total() - bookedAtOpen_);
  in_.Close();
  // The header counts the track chunks the output holds: the source's
  // count, unless the source's header was wrong or a track was lost.
  if (trackCountPos_ >= 0) {
    out_.Seek(trackCountPos_);
    int count = std::min(trackIndex_, 0xFFFF);
    out_.Put(count >> 8);
    out_.Put(count & 0xFF);
  }
  for (int j = 0; j < trackIndex_; ++j) {
    if (newLength_[j] < 0) continue;
    out_.Seek(outLengthPos_[j]);
    WriteBig32(out_, static_cast<uint32_t>(newLength_[j]));
  }
  if (!out_.Close()) {
    // A write error (a full disk): the output is not what the pass made.
    failedPath_ = out_.name();
    return kCannotCreateOutput;
  }
  return kPassOk;
}

}  // namespace velmora
