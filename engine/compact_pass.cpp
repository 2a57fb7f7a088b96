// Pass 2: drops the deletion markers (every control change 79) with their
// delta times carried onto the next event that stays, applies running
// status and writes every track's new length.
#include "engine/passes.h"
#include "engine/event_window.h"

namespace velmora {

namespace {

// Pass 2's decisions, taken by the event-by-event loop and the run over the
// buffers alike; the marker it drops is IsDeletionMarker.

// A delta time is written again where the times of dropped events merge
// into it, or where it took more than four bytes (no valid SMF has one),
// so that it stays a valid quantity.
inline bool RewritesDelta(uint64_t pendingDelta, int64_t bytesIn) {
  return (pendingDelta != 0) | (bytesIn > 4);
}

// A kept event's status byte goes out where the status changes, or is no
// channel status; and where the input has it on a control change (pass 1
// wrote it so behind a marker), or before a data byte of 80 or above, which
// without it would read as a status.
inline unsigned CompactWritesStatus(unsigned status, unsigned previous, unsigned withStatus, int data1) {
  return static_cast<unsigned>(status != previous) | static_cast<unsigned>(status >= 0xF0) |
         (withStatus &
          (static_cast<unsigned>((status & 0xF0) == 0xB0) | static_cast<unsigned>(data1 >= 0x80)));
}

}  // namespace

void Passes::ReportTrack() {
  int32_t length = newLength_[trackIndex_];
  int32_t before = table_.LengthBeforeOf(trackIndex_);
  std::optional<int32_t> percent;
  if (before > 0) percent = static_cast<int32_t>(static_cast<int64_t>(length) * 100 / before);
  if (report_) report_->ReportTrackResult(trackIndex_, length, percent);
}

// Writes a merged delta time at `*eventStart`. A time above what a quantity
// can hold leaves its excess on empty text events, so that no event moves
// and the file stays valid; `*delta` and `*eventStart` then describe what is
// left for the event itself. Returns true when such an event was written.
bool Passes::WriteMergedDelta(uint64_t* delta, int64_t* eventStart) {
  out_.Seek(*eventStart);
  bool filler = false;
  while (*delta > kMaxVarLen) {
    WriteVarLen(kMaxVarLen);
    for (int v : {0xFF, 0x01, 0x00}) out_.Put(v);
    *delta -= kMaxVarLen;
    *eventStart = out_.Tell();
    filler = true;
  }
  WriteVarLen(*delta);
  return filler;
}

// A run of channel events in the middle of both buffers, read and written
// in place: no bounds checks, and what a random stream of events would
// mislead a branch on (a status byte written or not, an event kept or
// dropped) chosen by selecting values; every decision is one of those
// above. It takes an event only while both buffers hold the most an event
// reads and writes (EventsThatFit), and stops untouched before what it
// leaves to the event-by-event path: anything that is no channel event, a
// bad first data byte, a delta time of more than four bytes or one that
// needs filler events, and the event that a progress report comes before.
// Savings: the status bytes left out and the markers dropped are counted;
// the rest of what the run saved is merged delta times.
void Passes::CompactChannelEvents() {
  const unsigned char* const p0 = in_.Cursor();
  Octet* const q0 = out_.Cursor();
  const unsigned char* p = p0;
  Octet* q = q0;
  unsigned previous = static_cast<unsigned>(previousStatus_);
  uint32_t pending = static_cast<uint32_t>(pendingDelta_);
  const int most = EventsBeforeProgress();
  int left = most;
  // Status bytes left out; a dropped marker, a control change, has its
  // status byte written exactly where the input has one, so it adds 0.
  int64_t statusSaved = 0;
  // Bytes of the markers dropped: each a control change, its status byte
  // if it has one and two data bytes (its delta time goes to the next event
  // kept).
  int64_t markerSaved = 0;
  for (;;) {
    int planned = EventsThatFit(p, in_.Limit(), q, out_.Limit(), left);
    if (planned <= 0) break;
    int n = planned;
    for (; n > 0; --n) {
      // Decode.
      uint32_t deltaBytes = Load4(p);
      int length = 1;
      uint32_t delta = deltaBytes & 0xFF;
      if (delta >= 0x80) {
        length = QuantityLength(deltaBytes);
        if (length == 0) goto stop;
        delta = QuantityValue(deltaBytes, length);
      }
      delta += pending;
      unsigned withStatus;
      unsigned status = EventStatus(p[length], previous, &withStatus);
      const unsigned char* d = p + length + withStatus;
      unsigned data1 = d[0];
      if (status < 0x80 || status >= 0xF0 || data1 >= 0x80 || delta > kMaxVarLen) goto stop;
      unsigned dataBytes = 2;
      if (!HasTwoDataBytes(status)) {
        KeepBranch();
        dataBytes = 1;
      }

      bool dropped = IsDeletionMarker(status, static_cast<int>(data1));
      bool merged = RewritesDelta(pending, length);
      unsigned statusOut = CompactWritesStatus(status, previous, withStatus, static_cast<int>(data1));

      // Encode; a dropped event's bytes are left behind to be overwritten.
      int encodedLength;
      uint32_t encoded = EncodeQuantity(delta, &encodedLength);
      Store4(q, merged ? encoded : deltaBytes);
      Octet* r = q + (merged ? encodedLength : length);
      r->value = static_cast<unsigned char>(status);
      r += statusOut;
      r[0].value = static_cast<unsigned char>(data1);
      r[1].value = d[1];
      r += dataBytes;
      p = d + dataBytes;
      q += Select<std::ptrdiff_t>(dropped, 0, r - q);
      pending = Select(dropped, delta, 0u);
      previous = Select(dropped, previous, status);
      statusSaved += static_cast<int>(withStatus) - static_cast<int>(statusOut);
      markerSaved += (withStatus + 2) & (0u - dropped);
    }
    left -= planned;
    continue;
  stop:
    left -= planned - n;
    break;
  }
  in_.SetCursor(p);
  out_.SetCursor(q);
  previousStatus_ = static_cast<int>(previous);
  pendingDelta_ = pending;
  CountEvents(most - left);
  savings_[Saving::kRunningStatus] += statusSaved;
  savings_[Saving::kMarker] += markerSaved;
  savings_[Saving::kMergedDelta] += (p - p0) - (q - q0) - statusSaved - markerSaved;
}

PassResult Passes::CompactPass(InStream& in, OutStream& out) {
  PassResult result = OpenPass(in, out, false, true);
  return result == kPassOk ? CompactOpened() : result;
}

// Pass 2 over what the pass opened (a whole file or one track), to its close.
PassResult Passes::CompactOpened() {
  previousStatus_ = 0xFF;
  pendingDelta_ = 0;
  while (CompactEvent()) {
  }
  if (trackOpen_) EndCompactedCutTrack();
  return ClosePass();
}

// Pass 2 on the next event: a run of channel events from the buffers first,
// then one event byte by byte.
bool Passes::CompactEvent() {
  if (!eventByEvent_) CompactChannelEvents();
  CompactedEvent e;
  e.outStart = e.eventStart = out_.Tell();
  Progress();
  e.inStart = in_.Tell();
  int b = in_.Get();
  if (b < 0) return false;
  out_.Put(b);
  CompactDelta(b, &e);
  CompactStatus(&e);
  pendingDelta_ = 0;

  bool endOfTrack = false;
  bool dropped = false;
  if (e.status == 0xFF) {
    endOfTrack = CompactMeta();
  } else if (e.status >= 0xF0 && e.status != 0xF0 && e.status != 0xF7) {
    dropped = true;  // no place in a track; pass 1 never leaves one
  } else if (e.status >= 0xF0) {
    out_.Put(data1_);
    CopyBytes(CopyLength(data1_));
  } else {
    dropped = CompactChannelData(e.status);
  }
  if (in_.AtEnd()) {
    // Cut off inside the event: the track ends before it, at its time.
    out_.Seek(e.eventStart);
    pendingDelta_ = e.delta;
    return false;
  }
  if (dropped) {
    DropEvent(e);
    return true;
  }
  BookKept(e);
  if (endOfTrack) return NextCompactedTrack();
  previousStatus_ = e.status;
  return true;
}

// Copies the delta time whose first byte is read and written, and writes it
// again where RewritesDelta says so.
void Passes::CompactDelta(int firstByte, CompactedEvent* e) {
  e->delta = CopyVarLen(firstByte);
  e->running = previousStatus_;
  if (RewritesDelta(pendingDelta_, out_.Tell() - e->eventStart)) {
    e->delta += pendingDelta_;
    if (WriteMergedDelta(&e->delta, &e->eventStart)) previousStatus_ = 0xFF;
  }
  e->inAfterDelta = in_.Tell();
  e->outAfterDelta = out_.Tell();
}

// Reads the status byte, or takes the running status, and the first data
// byte; writes the status byte where CompactWritesStatus says so.
void Passes::CompactStatus(CompactedEvent* e) {
  int s = in_.Get();
  unsigned withStatus = s >= 0x80;
  e->status = withStatus ? s : e->running;
  data1_ = withStatus ? in_.Get() : s;
  if (CompactWritesStatus(static_cast<unsigned>(e->status), static_cast<unsigned>(previousStatus_),
                          withStatus, data1_)) {
    out_.Put(e->status);
  }
}

bool Passes::CompactMeta() {
  out_.Put(data1_);
  if (data1_ == 0x2F) {
    out_.Put(in_.Get());
    return true;
  }
  int b = in_.Get();
  out_.Put(b);
  CopyBytes(CopyLength(b));
  return false;
}

bool Passes::CompactChannelData(int status) {
  if (!HasTwoDataBytes(status)) {
    out_.Put(data1_);
    return false;
  }
  int data2 = in_.Get();
  if (IsDeletionMarker(status, data1_)) return true;
  out_.Put(data1_);
  out_.Put(data2);
  return false;
}

// Copies a length whose first byte is read and written. One that took more
// than four bytes (no valid SMF has one) is written again in its shortest
// form; what it left behind is overwritten by what follows.
uint32_t Passes::CopyLength(int firstByte) {
  int64_t start = out_.Tell() - 1;
  uint32_t value = CopyVarLen(firstByte);
  if (out_.Tell() - start > 4 && value <= kMaxVarLen) {
    out_.Seek(start);
    WriteVarLen(value);
  }
  return value;
}

// Delta bytes read minus written go to the merged delta times; the rest of
// a kept event to running status.
void Passes::BookKept(const CompactedEvent& e) {
  savings_[Saving::kMergedDelta] += (e.inAfterDelta - e.inStart) - (e.outAfterDelta - e.outStart);
  savings_[Saving::kRunningStatus] += (in_.Tell() - e.inAfterDelta) - (out_.Tell() - e.outAfterDelta);
}

// The event goes; its delta time waits for the next event kept.
void Passes::DropEvent(const CompactedEvent& e) {
  out_.Seek(e.eventStart);
  savings_[Saving::kMergedDelta] += (e.inAfterDelta - e.inStart) - (e.eventStart - e.outStart);
  savings_[e.status >= 0xF0 ? Saving::kOther : Saving::kMarker] += in_.Tell() - e.inAfterDelta;
  pendingDelta_ = e.delta;
}

// After the end-of-track event: the track's new length, and the next track.
bool Passes::NextCompactedTrack() {
  EndTrackLength();
  ReportTrack();
  previousStatus_ = 0xFF;
  ++trackIndex_;
  return SeekNextTrack(in_) && CopyTrackHeader(trackIndex_);
}

// The input ended inside a track: end it well-formed at its last time.
void Passes::EndCompactedCutTrack() {
  int64_t at = out_.Tell();
  WriteMergedDelta(&pendingDelta_, &at);
  for (int v : {0xFF, 0x2F, 0x00}) out_.Put(v);
  EndTrackLength();
  ReportTrack();
  ++trackIndex_;
}

}  // namespace velmora
