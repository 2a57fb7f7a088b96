// Pass 2: drops the deletion markers (every control change 79) with their
// delta times carried onto the next event that stays, applies running
// status and writes every track's new length.
#include "engine/engine.h"
#include "engine/event_window.h"

namespace velmora {

namespace {

// Control change, exclusive and meta events always carry their status.
bool KeepsStatusByte(int status) { return (status & 0xF0) == 0xB0 || status >= 0xF0; }

// What the fast path needs to know of a status byte, looked up: the number
// of data bytes of a channel message (0 for anything else), plus
// kControlShape for a control change.
constexpr unsigned kControlShape = 4;

struct ShapeTable {
  unsigned char shape[256];
  constexpr ShapeTable() : shape() {
    for (unsigned s = 0x80; s < 0xF0; ++s) {
      unsigned kind = s & 0xF0;
      shape[s] = kind == 0xC0 || kind == 0xD0 ? 1 : kind == 0xB0 ? 2 | kControlShape : 2;
    }
  }
};
constexpr ShapeTable kShapes;

}  // namespace

void Engine::ReportTrack() {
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
bool Engine::WriteMergedDelta(uint64_t* delta, int64_t* eventStart) {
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

// Channel events in the middle of both buffers, until anything else comes:
// no bounds checks, and what a random stream of events would mislead a
// branch on (a status byte written or not, an event kept or dropped)
// chosen by selecting values. Stops before the event it leaves to the
// byte-by-byte loop, progress included.
void Engine::CompactChannelEvents(int* previousStatus, uint64_t* pendingDelta) {
  const unsigned char* p = in_.Cursor();
  Octet* q = out_.Cursor();
  unsigned previous = static_cast<unsigned>(*previousStatus);
  uint32_t pending = static_cast<uint32_t>(*pendingDelta);
  int left = 100 - progressCounter_;  // events before the next progress report
  for (;;) {
    int planned = EventsThatFit(p, in_.Limit(), q, out_.Limit(), left);
    if (planned <= 0) break;
    int n = planned;
    for (; n > 0; --n) {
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
      unsigned shape = kShapes.shape[status];
      if (shape == 0 || data1 >= 0x80 || delta > kMaxVarLen) goto stop;
      unsigned dataBytes = 2;
      if ((status & 0xE0) == 0xC0) {
        KeepBranch();
        dataBytes = 1;
      }
      unsigned control = (shape & kControlShape) != 0;
      bool dropped = control & (data1 == 0x4F);
      int encodedLength;
      uint32_t encoded = EncodeQuantity(delta, &encodedLength);
      bool merged = pending != 0;
      Store4(q, merged ? encoded : deltaBytes);
      Octet* r = q + (merged ? encodedLength : length);
      unsigned statusOut = withStatus & ((status != previous) | control);
      r->value = static_cast<unsigned char>(status);
      r += statusOut;
      r[0].value = static_cast<unsigned char>(data1);
      r[1].value = d[1];
      r += dataBytes;
      p = d + dataBytes;
      q += Select<std::ptrdiff_t>(dropped, 0, r - q);
      pending = Select(dropped, delta, 0u);
      previous = Select(dropped, previous, status);
    }
    left -= planned;
    continue;
  stop:
    left -= planned - n;
    break;
  }
  in_.SetCursor(p);
  out_.SetCursor(q);
  *previousStatus = static_cast<int>(previous);
  *pendingDelta = pending;
  progressCounter_ = 100 - left;
}

PassResult Engine::CompactPass(const std::string& inputPath, const std::string& outputPath) {
  return PassOnFiles(inputPath, outputPath, &Engine::CompactPass);
}

PassResult Engine::CompactPass(InStream& in, OutStream& out) {
  PassResult result = OpenPass(in, out, false);
  if (result != kPassOk) return result;

  int previousStatus = 0xFF;  // status of the last event kept
  uint64_t pendingDelta = 0;  // delta times of the markers dropped since then
  // Copies a length whose first byte is read and written. One that took more
  // than four bytes (no valid SMF has one) is written again in its shortest
  // form; what it left behind is overwritten by what follows.
  auto copyLength = [this](int first) {
    int64_t start = out_.Tell() - 1;
    uint32_t value = CopyVarLen(first);
    if (out_.Tell() - start > 4 && value <= kMaxVarLen) {
      out_.Seek(start);
      WriteVarLen(value);
    }
    return value;
  };
  for (;;) {
    // Counting savings books every event on its own: byte by byte then.
    if (!countSavings_) CompactChannelEvents(&previousStatus, &pendingDelta);
    int64_t eventStart = out_.Tell();
    Progress(100, 50);
    const int64_t inStart = countSavings_ ? in_.Tell() : 0;
    const int64_t outStart = eventStart;
    int b = in_.Get();
    if (b < 0) break;
    out_.Put(b);
    uint64_t d = CopyVarLen(b);
    int runningStatus = previousStatus;
    // A merged delta time, or one copied in more than four bytes, is
    // written again so that it stays a valid quantity.
    if (pendingDelta != 0 || out_.Tell() - eventStart > 4) {
      d += pendingDelta;
      if (WriteMergedDelta(&d, &eventStart)) previousStatus = 0xFF;
    }
    const int64_t inAfterDelta = countSavings_ ? in_.Tell() : 0;
    const int64_t outAfterDelta = countSavings_ ? out_.Tell() : 0;
    // Delta bytes read minus written go to the merged delta times; the rest
    // of a kept event to running status.
    auto book = [&](Saving rest) {
      if (!countSavings_) return;
      savings_[Saving::kMergedDelta] += (inAfterDelta - inStart) - (outAfterDelta - outStart);
      savings_[rest] += (in_.Tell() - inAfterDelta) - (out_.Tell() - outAfterDelta);
    };
    int status;
    int s = in_.Get();
    if (s < 0x80) {
      status = runningStatus;
      data1_ = s;
      if (status != previousStatus || status >= 0xF0) out_.Put(status);
    } else {
      status = s;
      data1_ = in_.Get();
      // Without its status a data byte of 80 or above would read as one.
      if (status != previousStatus || KeepsStatusByte(status) || data1_ >= 0x80) out_.Put(status);
    }
    pendingDelta = 0;

    bool dropped = false;
    if (status == 0xFF) {
      out_.Put(data1_);
      if (data1_ == 0x2F) {
        out_.Put(in_.Get());
        if (in_.AtEnd()) {
          out_.Seek(eventStart);
          pendingDelta = d;
          break;
        }
        book(Saving::kRunningStatus);
        EndTrackLength();
        ReportTrack();
        previousStatus = 0xFF;
        ++trackIndex_;
        if (!SeekNextTrack(in_) || !CopyTrackHeader(trackIndex_)) break;
        continue;
      }
      int lb = in_.Get();
      out_.Put(lb);
      CopyBytes(copyLength(lb));
    } else if (status >= 0xF0 && status != 0xF0 && status != 0xF7) {
      dropped = true;  // no place in a track; pass 1 never leaves one
    } else if (status >= 0xF0) {
      out_.Put(data1_);
      CopyBytes(copyLength(data1_));
    } else {
      int kind = status & 0xF0;
      if (kind == 0xB0) {
        int data2 = in_.Get();
        if (data1_ == 0x4F) {
          dropped = true;
        } else {
          out_.Put(data1_);
          out_.Put(data2);
        }
      } else {
        out_.Put(data1_);
        if (kind != 0xC0 && kind != 0xD0) out_.Put(in_.Get());
      }
    }
    if (in_.AtEnd()) {
      out_.Seek(eventStart);
      pendingDelta = d;
      break;
    }
    if (dropped) {
      out_.Seek(eventStart);
      if (countSavings_) {
        savings_[Saving::kMergedDelta] += (inAfterDelta - inStart) - (eventStart - outStart);
        savings_[status >= 0xF0 ? Saving::kOther : Saving::kMarker] += in_.Tell() - inAfterDelta;
      }
      pendingDelta = d;
      continue;
    }
    book(Saving::kRunningStatus);
    previousStatus = status;
  }
  if (trackOpen_) {
    // The input ended inside a track: end it well-formed at its last time.
    int64_t at = out_.Tell();
    WriteMergedDelta(&pendingDelta, &at);
    for (int v : {0xFF, 0x2F, 0x00}) out_.Put(v);
    EndTrackLength();
    ReportTrack();
    ++trackIndex_;
  }
  return ClosePass();
}

}  // namespace velmora
