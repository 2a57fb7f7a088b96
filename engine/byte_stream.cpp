/*
 * Moves bytes between a caller and a ByteSource or ByteSink through one buffer that acts as a
 * window on the file, with base_ as the file offset of its first byte. Reading empties the window
 * up to limit_, then Fill loads the next one; a seek outside it only drops the buffer and leaves
 * the read to that next Fill. Writing fills the window until Drain or a far seek flushes it, and
 * Close hands the sink the final length. The memory source and sink put the same interface over
 * plain bytes.
 */
#include "engine/byte_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmora {

// The position is tested first so that size_ - pos is positive: with 10 bytes, a request for 4 at
// 8 gives 2.
std::size_t MemorySource::ReadAt(int64_t pos, unsigned char* to, std::size_t count) {
  if (pos < 0 || pos >= size_) return 0;
  count = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - pos));
  std::memcpy(to, data_ + pos, count);
  return count;
}

bool MemorySink::WriteAt(int64_t pos, const unsigned char* from, std::size_t count) {
  std::size_t at = static_cast<std::size_t>(pos);
  if (bytes_->size() < at + count) bytes_->resize(at + count);
  std::memcpy(bytes_->data() + at, from, count);
  return true;
}

// Bytes past `end`, left behind by a shorter rewrite, are cut off by the same resize.
bool MemorySink::Finish(int64_t end) {
  // Bytes between the furthest write and a mark beyond it (never made by a
  // pass) read as zeros, as a file's hole does.
  bytes_->resize(static_cast<std::size_t>(end));
  return true;
}

// The source of the move is left with null pointers, so its destructor frees nothing and its next
// Get ends in Fill.
InStream& InStream::operator=(InStream&& other) noexcept {
  if (this == &other) return *this;
  Close();
  name_ = std::move(other.name_);
  source_ = std::move(other.source_);
  window_ = other.window_;
  buffer_ = std::exchange(other.buffer_, nullptr);
  next_ = std::exchange(other.next_, nullptr);
  limit_ = std::exchange(other.limit_, nullptr);
  end_ = std::exchange(other.end_, nullptr);
  fence_ = std::exchange(other.fence_, kNoFence);
  base_ = std::exchange(other.base_, 0);
  size_ = std::exchange(other.size_, 0);
  atEnd_ = std::exchange(other.atEnd_, false);
  return *this;
}

void InStream::Open(std::shared_ptr<ByteSource> source, const std::string& name, std::size_t window) {
  Close();
  name_ = name;
  source_ = std::move(source);
  if (source_) Start(std::max<std::size_t>(window, 1));
}

void InStream::OpenMemory(const uint8_t* data, std::size_t size, std::size_t window) {
  // An empty memory input still needs an address to tell it from no input.
  static const uint8_t kNoBytes[1] = {0};
  Close();
  name_.clear();
  source_ = std::make_shared<MemorySource>(size > 0 ? data : kNoBytes, size);
  Start(std::max<std::size_t>(std::min(window, size), 1));
}

void InStream::Start(std::size_t window) {
  size_ = std::max<int64_t>(source_->Size(), 0);
  window_ = window;
  buffer_ = new unsigned char[window_];
  // Equal pointers mean an empty buffer, so the first Get goes to Fill.
  next_ = limit_ = end_ = buffer_;
  fence_ = kNoFence;
  base_ = 0;
  atEnd_ = false;
}

void InStream::Close() {
  source_.reset();
  delete[] buffer_;
  buffer_ = nullptr;
  next_ = limit_ = end_ = nullptr;
  size_ = 0;
}

void InStream::FenceLimit() {
  limit_ = end_;
  // With base_ 100, 50 bytes read and the fence at 120, limit_ is buffer_ + 20. It must not fall
  // behind next_, since Get tests for equality and would run past it.
  if (fence_ - base_ < end_ - buffer_) limit_ = buffer_ + std::max<int64_t>(fence_ - base_, next_ - buffer_);
}

void InStream::SetFence(int64_t pos) {
  fence_ = pos;
  FenceLimit();
}

void InStream::LiftFence() {
  fence_ = kNoFence;
  limit_ = end_;
  atEnd_ = false;
}

// Looks up to end_, not limit_, so a tag beyond the fence can be seen too.
bool InStream::ChunkTagAt(int64_t pos) {
  unsigned char tag[4];
  if (pos >= base_ && pos + 4 <= base_ + (end_ - buffer_)) {
    std::memcpy(tag, buffer_ + (pos - base_), 4);
  } else if (!source_ || source_->ReadAt(pos, tag, 4) != 4) {
    return false;
  }
  for (unsigned char b : tag)
    if (b < 0x20 || b >= 0x7F) return false;
  return true;
}

const unsigned char* InStream::Fill() {
  if (!buffer_ || base_ + (next_ - buffer_) >= fence_) {
    atEnd_ = true;
    return nullptr;
  }
  // Past the fence test the whole buffer is used up, so the next window starts where it ended;
  // after a far Seek the buffer is empty and base_ stays.
  base_ += end_ - buffer_;
  std::size_t got = source_ ? source_->ReadAt(base_, buffer_, window_) : 0;
  next_ = buffer_;
  end_ = buffer_ + got;
  FenceLimit();
  if (got == 0) {
    // A source still being written (PipeStore) knows its size at its end.
    if (source_) size_ = std::max<int64_t>(source_->Size(), 0);
    atEnd_ = true;
    return nullptr;
  }
  return next_;
}

void InStream::Skip(uint64_t count) {
  uint64_t inBuffer = static_cast<uint64_t>(limit_ - next_);
  if (count <= inBuffer) {
    next_ += count;
    return;
  }
  int64_t end = std::min(size_, fence_);
  // Capping at size_ + 1 keeps a huge count from turning negative in the cast, yet still lands
  // past the end: size 100, position 10, target 111.
  int64_t target = Tell() + static_cast<int64_t>(std::min<uint64_t>(count, size_ + 1));
  if (target > end) {
    Seek(end);
    // Set after Seek, which clears it.
    atEnd_ = true;
    return;
  }
  Seek(target);
}

void InStream::Seek(int64_t pos) {
  atEnd_ = false;
  if (pos >= base_ && pos <= base_ + (end_ - buffer_)) {
    next_ = buffer_ + (pos - base_);
    FenceLimit();
    return;
  }
  // The next Get reads the buffer afresh at `pos`.
  base_ = pos;
  next_ = limit_ = end_ = buffer_;
}

OutStream& OutStream::operator=(OutStream&& other) noexcept {
  if (this == &other) return *this;
  Close();
  name_ = std::move(other.name_);
  sink_ = std::move(other.sink_);
  buffer_ = std::exchange(other.buffer_, nullptr);
  next_ = std::exchange(other.next_, nullptr);
  filled_ = std::exchange(other.filled_, nullptr);
  bufferEnd_ = std::exchange(other.bufferEnd_, nullptr);
  base_ = std::exchange(other.base_, 0);
  physicalEnd_ = std::exchange(other.physicalEnd_, 0);
  markedEnd_ = std::exchange(other.markedEnd_, -1);
  failed_ = std::exchange(other.failed_, false);
  return *this;
}

void OutStream::Open(std::unique_ptr<ByteSink> sink, const std::string& name) {
  Close();
  name_ = name;
  sink_ = std::move(sink);
  if (sink_) Start(kStreamBuffer);
}

void OutStream::OpenMemory(std::vector<uint8_t>* bytes, std::size_t window) {
  Close();
  name_.clear();
  sink_ = std::make_unique<MemorySink>(bytes);
  Start(std::max<std::size_t>(window, 1));
}

void OutStream::Start(std::size_t window) {
  buffer_ = new Octet[window];
  next_ = filled_ = buffer_;
  bufferEnd_ = buffer_ + window;
  base_ = 0;
  physicalEnd_ = 0;
  markedEnd_ = -1;
  failed_ = false;
}

// Writes up to the high-water mark, not the cursor: after 10 bytes, a seek back to 4 and 2 more,
// all 10 go out. The window stays put; callers move it.
void OutStream::Flush() {
  if (next_ > filled_) filled_ = next_;
  std::size_t count = static_cast<std::size_t>(filled_ - buffer_);
  if (count == 0) return;
  if (!sink_->WriteAt(base_, reinterpret_cast<const unsigned char*>(buffer_), count)) failed_ = true;
  physicalEnd_ = std::max<int64_t>(physicalEnd_, base_ + static_cast<int64_t>(count));
}

Octet* OutStream::Drain() {
  if (!IsOpen()) {
    // Nowhere to write: keep overwriting the last byte, and fail the close.
    failed_ = true;
    return bufferEnd_ - 1;
  }
  Flush();
  base_ += next_ - buffer_;
  next_ = filled_ = buffer_;
  return next_;
}

void OutStream::Write(const unsigned char* from, std::size_t count) {
  while (count > 0) {
    if (next_ == bufferEnd_) next_ = Drain();
    std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(bufferEnd_ - next_));
    std::memcpy(next_, from, n);
    next_ += n;
    from += n;
    count -= n;
  }
}

void OutStream::SeekSlow(int64_t pos) {
  if (!IsOpen()) return;
  // Must come before base_ changes, as Flush writes the window at base_.
  Flush();
  base_ = pos;
  next_ = filled_ = buffer_;
}

bool OutStream::Close() {
  if (!IsOpen()) return !failed_;
  Flush();
  // A mark of 0 is valid, hence the test against -1's side: 120 bytes written with a mark at 100
  // end at 100.
  if (!sink_->Finish(markedEnd_ >= 0 ? markedEnd_ : physicalEnd_)) failed_ = true;
  sink_.reset();
  delete[] buffer_;
  buffer_ = next_ = filled_ = bufferEnd_ = nullptr;
  return !failed_;
}

}  // namespace velmora
