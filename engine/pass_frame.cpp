// What both passes share: variable-length quantities, track headers, the
// deletion marker, opening and closing a pass, and progress.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/engine.h"

namespace velmora {

uint32_t Engine::ReadVarLenTail(InStream& file, int firstByte) {
  if (firstByte < 0) return 0;
  uint32_t value = static_cast<uint32_t>(firstByte) & 0x7F;
  for (;;) {
    int b = file.Get();
    if (b < 0) return value;
    value = (value << 7) | (b & 0x7F);
    if (b < 0x80) return value;
  }
}

uint32_t Engine::CopyVarLenTail(int firstByte) {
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

void Engine::WriteVarLen(uint64_t value) {
  // Callers keep the value at or below kMaxVarLen; the mask only guards the
  // encoding so it can never exceed four bytes.
  uint32_t v = static_cast<uint32_t>(value & kMaxVarLen);
  if (v >= 1u << 21) out_.Put(0x80 | (v >> 21));
  if (v >= 1u << 14) out_.Put(0x80 | ((v >> 14) & 0x7F));
  if (v >= 1u << 7) out_.Put(0x80 | ((v >> 7) & 0x7F));
  out_.Put(v & 0x7F);
}

void Engine::CopyBytes(uint64_t count) {
  while (count-- > 0) {
    int b = in_.Get();
    if (b < 0) return;
    out_.Put(b);
  }
}

static bool ReadTag(InStream& in, const char* tag, bool* nothingThere) {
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

bool Engine::CopyTrackHeader(int index) {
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
  uint32_t declared = 0;
  for (int i = 0; i < 4; ++i) {
    int b = in_.Get();
    out_.Put(b);
    declared = (declared << 8) | (b & 0xFF);
  }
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

bool Engine::SkipTrackHeader(InStream& file) {
  if (!ReadTag(file, "MTrk", nullptr)) return false;
  table_.lengthFieldPos.resize(table_.trackCount + 1, 0);
  table_.lengthFieldPos[table_.trackCount] = file.Tell();
  uint32_t declared = 0;
  for (int i = 0; i < 4; ++i) declared = (declared << 8) | (file.Get() & 0xFF);
  declaredEnd_ = file.Tell() + declared;
  FenceTrack(file);
  return true;
}

// A track that lacks its end-of-track event ends where its chunk says it
// does, if the file ends or another chunk starts there; a length that
// points anywhere else is not trusted, and the track reads on.
void Engine::FenceTrack(InStream& file) {
  int64_t end = declaredEnd_;
  if (end == file.Size() || (end > file.Tell() && end + 8 <= file.Size() && file.ChunkTagAt(end))) {
    file.SetFence(end);
  }
}

// After a track's end-of-track event: moves to the next track chunk, which
// normally stands right there. Where it does not, bytes left inside the
// chunk behind that event are stepped over by the chunk's declared length,
// and so are foreign chunks between tracks, so that no track behind them is
// lost. A second header chunk (two files joined), anything that is no
// chunk, or the end of the input ends the walk.
bool Engine::SeekNextTrack(InStream& file) {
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
    unsigned char head[8];
    for (unsigned char& b : head) b = static_cast<unsigned char>(file.Get());
    bool chunk = !file.AtEnd() && std::memcmp(head, "MThd", 4) != 0;
    for (int i = 0; i < 4; ++i) chunk = chunk && head[i] >= 0x20 && head[i] < 0x7F;
    uint32_t length = (uint32_t{head[4]} << 24) | (head[5] << 16) | (head[6] << 8) | head[7];
    if (!chunk || at + 8 + static_cast<int64_t>(length) > file.Size()) {
      file.Seek(at);
      return false;
    }
    file.Seek(at + 8 + length);
  }
}

void Engine::EndTrackLength() {
  newLength_[trackIndex_] = static_cast<int32_t>(out_.Tell() - outLengthPos_[trackIndex_] - 4);
  trackOpen_ = false;
}

PassResult Engine::PassOnFiles(const std::string& inputPath, const std::string& outputPath,
                               PassResult (Engine::*pass)(InStream&, OutStream&)) {
  InStream in;
  OutStream out;
  if (in.Open(inputPath)) out.Open(outputPath);
  return (this->*pass)(in, out);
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

PassResult Engine::OpenPass(InStream& in, OutStream& out, bool firstPass) {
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
  if (!CopyFileHeader(firstPass)) {
    failedPath_ = in_.name();
    in_.Close();
    out_.Close();
    return kNotSmf;
  }
  return kPassOk;
}

// Copies what stands before the first track (a MacBinary header, which
// pass 1 keeps unless the mac rule is on, and the header chunk) and the
// first track's header. False when the input is no SMF we handle.
bool Engine::CopyFileHeader(bool firstPass) {
  int b = in_.Get();
  if (b != 'M') {
    if (firstPass && !rules_[Rule::kMac]) {
      in_.Seek(0);
      for (int i = 0; i < 128; ++i) out_.Put(in_.Get());
      if (in_.AtEnd()) return false;
    } else {
      in_.Seek(128);
      savings_[Saving::kMac] += 128;
    }
    b = in_.Get();
    if (b != 'M') return false;
  }
  out_.Put('M');
  for (const char* p = "Thd"; *p; ++p) {
    if (in_.Get() != *p) return false;
    out_.Put(*p);
  }
  // The header chunk: its length, then format, track count and division.
  // Extra header bytes are copied; a shorter header is not an SMF we handle.
  uint32_t headerLength = 0;
  for (int i = 0; i < 4; ++i) {
    int v = in_.Get();
    out_.Put(v);
    headerLength = (headerLength << 8) | (v & 0xFF);
  }
  if (headerLength < 6) return false;
  trackCountPos_ = out_.Tell() + 2;
  CopyBytes(headerLength);
  if (in_.AtEnd()) return false;
  bool noChunk = false;
  int64_t chunkStart = in_.Tell();
  if (!ReadTag(in_, "MTrk", &noChunk)) return noChunk;  // a header and nothing else is fine
  in_.Seek(chunkStart);
  CopyTrackHeader(0);
  return true;
}

PassResult Engine::ClosePass() {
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
    uint32_t v = static_cast<uint32_t>(newLength_[j]);
    out_.Put(v >> 24);
    out_.Put((v >> 16) & 0xFF);
    out_.Put((v >> 8) & 0xFF);
    out_.Put(v & 0xFF);
  }
  if (!out_.Close()) {
    // A write error (a full disk): the output is not what the pass made.
    failedPath_ = out_.name();
    return kCannotCreateOutput;
  }
  return kPassOk;
}

}  // namespace velmora
