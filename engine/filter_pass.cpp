// Pass 1: copies the source into the intermediate file event by event,
// leaving a deletion marker wherever a rule removes an event.
#include <algorithm>
#include <cstring>

#include "engine/channel_rules.h"

namespace velmora {

namespace {

// Exclusive messages rewritten as the Universal master volume message. An
// entry below 0x100 must match; kVolume takes the volume, kAny any byte.
constexpr int kVolume = 0x100;
constexpr int kAny = 0x10F;
constexpr int kGsMasterVolume[10] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, kVolume, kAny, 0xF7};
constexpr int kXgMasterVolume[8] = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x04, kVolume, 0xF7};

// Returns the volume byte, or -1 when `data` is not the template.
int MatchTemplate(const int* tmpl, int length, const uint8_t* data, uint32_t dataLength) {
  if (dataLength != static_cast<uint32_t>(length)) return -1;
  int volume = -1;
  for (int i = 0; i < length; ++i) {
    if (tmpl[i] == kVolume) {
      volume = data[i];
    } else if (tmpl[i] != kAny && tmpl[i] != data[i]) {
      return -1;
    }
  }
  return volume;
}

bool IsTextMeta(int type) {
  return type >= 0x01 && type <= 0x0E;
}

}  // namespace

void Passes::ResetFilterState() {
  std::memset(lastValue_, 0xFF, sizeof lastValue_);
  for (auto& row : deferredPos_)
    for (auto& pos : row) pos = -1;
  std::memset(deferredSet_, 0, sizeof deferredSet_);
  std::memset(deferredBare_, 0, sizeof deferredBare_);
  for (auto& balance : noteBalance_) balance = -1;
  for (auto& tick : lastSoundTick_) tick = ~uint64_t{0};
  std::memset(soundingKeys_, 0, sizeof soundingKeys_);
  for (auto& held : heldCount_) held = -1;
  std::memset(heldKeys_, 0, sizeof heldKeys_);
  savings_ = Savings{};
}

PassResult Passes::FilterPass(InStream& in, OutStream& out) {
  ResetFilterState();
  PassResult result = OpenPass(in, out, true, true);
  if (result != kPassOk) return result;
  while (FilterEvent()) {
  }
  return ClosePass();
}

// Pass 1 on the next event: a run of channel events from the buffers
// first, then one event byte by byte.
bool Passes::FilterEvent() {
  if (pipe_) CommitOutput();
  if (!eventByEvent_) FilterChannelEvents();
  Progress();
  int64_t eventStart = out_.Tell();
  const int64_t inEvent = in_.Tell() - trackEventsStart_;
  int b = in_.Get();
  if (b < 0) return CutTrack(eventStart);
  out_.Put(b);
  uint32_t delta = CopyVarLen(b);
  if (ReachesSystemReset(delta)) ApplySystemResets(eventStart, delta);
  if (trackTick_ >= nextReleaseTick_) WriteHeardReleases(eventStart, delta);
  if (inEvent >= nextHeardPos_) TakeHeardDecision(inEvent);
  if (lastStatus_ == 0xFF) DropStrayBytes();

  const int64_t inStart = in_.Tell();
  const int64_t outStart = out_.Tell();
  eventSaving_ = Saving::kRunningStatus;
  markerBytes_ = 0;
  CopyFilterStatus();
  bool endOfTrack = false;
  if (status_ == 0xFF) {
    afterChannelEvent_ = false;
    endOfTrack = FilterMeta();
  } else if (status_ < 0xF0) {
    afterChannelEvent_ = true;
    FilterChannelMessage();
  } else if (status_ == 0xF0 || status_ == 0xF7) {
    afterChannelEvent_ = false;
    FilterSysEx();
  } else {
    // F1-F6, F8-FE have no place in a track: the status and the byte read
    // after it go, as the scan reads them.
    afterChannelEvent_ = false;
    ReplaceByMarker(0xB0, Saving::kOther);
  }
  if (heardSlot_ >= 0 && eventSaving_ == Saving::kDelmulti) savings_.inTimeOrder += in_.Tell() - inStart;
  heardSlot_ = -1;
  BookEvent(inStart, outStart);
  if (endOfTrack) {
    ++trackIndex_;
    return SeekNextTrack(in_) && CopyTrackHeader(trackIndex_);
  }
  // Cut off inside an event: drop the partial event and end the track.
  if (in_.AtEnd()) return CutTrack(eventStart);
  return true;
}

// Reads the event's status byte, or takes the running status, and its first
// data byte; writes the status byte where it must stand (FilterWritesStatus).
// Channel running status carries across meta and exclusive events.
void Passes::CopyFilterStatus() {
  int s = in_.Get();
  unsigned withStatus = s >= 0x80;
  statusRead_ = withStatus != 0;
  if (withStatus) {
    status_ = s;
    if (s < 0xF0) lastStatus_ = s;
    data1_ = in_.Get();
  } else {
    status_ = lastStatus_;
    data1_ = s;
  }
  statusWritten_ =
      static_cast<int16_t>(FilterWritesStatus(withStatus, ResendsStatus(), static_cast<unsigned>(status_)));
  if (statusWritten_) out_.Put(status_);
  resendStatus_ = -1;
}

bool Passes::FilterMeta() {
  int type = data1_;
  if (type == 0x2F) {
    if (statusWritten_ == 1 && HasHeldNotes()) {
      out_.Seek(out_.Tell() - 1);
      WriteHeldNoteOffs();
      out_.Put(0xFF);
      eventSaving_ = Saving::kP;
    }
    out_.Put(0x2F);
    in_.Get();  // its length byte: an end-of-track event has no data
    out_.Put(0x00);
    if (in_.AtEnd()) return false;
    EndTrackLength();
    return true;
  }
  bool removed = rules_[Rule::kDeltext] && IsTextMeta(type) && !(type == 0x03 && trackIndex_ == 0);
  if (removed) {
    uint32_t length = ReadVarLen(in_, in_.Get());
    in_.Skip(length);
    ReplaceByMarker(0xB0, Saving::kDeltext);
    return false;
  }
  out_.Put(type);
  int b = in_.Get();
  out_.Put(b);
  CopyBytes(CopyVarLen(b));
  return false;
}

void Passes::FilterSysEx() {
  CopySysEx();
  if (IsOwnSystemReset(in_.Tell() - trackEventsStart_)) ApplyOwnSystemReset();
}

void Passes::CopySysEx() {
  int64_t lengthPos = out_.Tell();
  out_.Put(data1_);
  uint32_t length = CopyVarLen(data1_);
  if (!rules_[Rule::kUseuex] || (length != 10 && length != 8)) {
    CopyBytes(length);
    return;
  }
  uint8_t data[10];
  for (uint32_t i = 0; i < length; ++i) {
    int b = in_.Get();
    if (b < 0) return;
    data[i] = static_cast<uint8_t>(b);
    out_.Put(b);
  }
  int volume = MatchTemplate(kGsMasterVolume, 10, data, length);
  if (volume < 0) volume = MatchTemplate(kXgMasterVolume, 8, data, length);
  if (volume < 0) return;
  out_.Seek(lengthPos);
  for (int v : {0x07, 0x7F, 0x7F, 0x04, 0x01, 0x00, volume, 0xF7}) out_.Put(v);
  eventSaving_ = Saving::kUseuex;
}

// Between events, every byte before the output window is in the pipe, and
// of those only the markers a value or a pedal's note-off may come back
// over can change again (but for the header's track count and the tracks'
// lengths, which pass 2 writes anew). Looked at once the window has moved.
void Passes::CommitOutput() {
  const int64_t window = out_.WindowStart();
  if (window == pipedWindow_) return;
  pipedWindow_ = window;
  int64_t final = window;
  for (int c = 0; c < kChannels; ++c) {
    for (int word = 0; word < 3; ++word)
      for (uint64_t bits = deferredSet_[c][word]; bits; bits &= bits - 1)
        final = std::min(final, deferredPos_[c][word * 64 + __builtin_ctzll(bits)]);
    if (!pressMarkers_[c].empty()) final = std::min(final, pressMarkers_[c].front().pos);
  }
  pipe_->Commit(final);
}

bool Passes::HasHeldNotes() const {
  for (int c = 0; c < kChannels; ++c)
    if (heldCount_[c] > 0) return true;
  return false;
}

// Writes the note-offs still held by a pedal that is down when the track
// ends, as note-ons with velocity 0 at the current time, behind the pedal
// pressed once more: their notes go on sounding as long as the file plays,
// as they do in the source. The output stands right after a delta time
// and is left right after another one.
void Passes::WriteHeldNoteOffs() {
  for (int c = 0; c < kChannels; ++c) {
    if (heldCount_[c] > 0) {
      for (int b : {0xB0 | c, 64, 0x7F, 0x00}) out_.Put(b);
    }
    for (int k = 1; k <= heldCount_[c]; ++k) {
      out_.Put(0x90 | c);
      out_.Put(heldNotes_[c][k]);
      out_.Put(0x00);
      out_.Put(0x00);
    }
    if (heldCount_[c] > 0) heldCount_[c] = 0;
  }
}

// Data bytes where the track has had no channel status yet belong to no
// event: they go, up to the next status byte or the end of the input.
void Passes::DropStrayBytes() {
  int64_t start = in_.Tell();
  int b;
  while ((b = in_.Get()) >= 0 && b < 0x80) {
  }
  if (b >= 0) in_.Seek(in_.Tell() - 1);
  savings_[Saving::kStray] += in_.Tell() - start;
}

// The input ended inside the track, before or within the event that starts
// at eventStart in the output: the track ends there. True when that was the
// end of the track's own chunk and the walk goes on with the next track.
bool Passes::CutTrack(int64_t eventStart) {
  if (!trackOpen_) return false;
  bool fenced = in_.AtFence();
  EndCutTrack(eventStart);
  return fenced && SeekNextTrack(in_) && CopyTrackHeader(trackIndex_);
}

void Passes::EndCutTrack(int64_t eventStart) {
  out_.Seek(eventStart);
  out_.Put(0x00);
  WriteHeldNoteOffs();
  for (int v : {0xFF, 0x2F, 0x00}) out_.Put(v);
  EndTrackLength();
  ++trackIndex_;
}

}  // namespace velmora
