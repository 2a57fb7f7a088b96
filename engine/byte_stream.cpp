#include "engine/byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>  // open, close, ftruncate: both glibc and mingw-w64 have them

#ifndef O_BINARY
#define O_BINARY 0
#endif

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/open_file.h"

namespace velmora {

namespace {

// An empty memory input still needs an address to tell it from no input.
const unsigned char kNoBytes[1] = {0};

}  // namespace

InStream& InStream::operator=(InStream&& other) noexcept {
  if (this == &other) return *this;
  Close();
  name_ = std::move(other.name_);
  file_ = std::exchange(other.file_, nullptr);
  filePos_ = other.filePos_;
  memory_ = std::exchange(other.memory_, nullptr);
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

bool InStream::Open(const std::string& path) {
  Close();
  name_ = path;
  file_ = OpenFile(path, "rb");
  if (!file_) return false;
  std::setvbuf(file_, nullptr, _IONBF, 0);
  if (std::fseek(file_, 0, SEEK_END) == 0) size_ = std::ftell(file_);
  if (size_ < 0) size_ = 0;
  std::fseek(file_, 0, SEEK_SET);
  filePos_ = 0;
  window_ = kStreamBuffer;
  buffer_ = new unsigned char[window_];
  next_ = limit_ = end_ = buffer_;
  fence_ = kNoFence;
  base_ = 0;
  atEnd_ = false;
  return true;
}

void InStream::OpenMemory(const uint8_t* data, std::size_t size, std::size_t window) {
  Close();
  name_.clear();
  memory_ = size > 0 ? data : kNoBytes;
  size_ = static_cast<int64_t>(size);
  window_ = std::max<std::size_t>(std::min(window, size), 1);
  buffer_ = new unsigned char[window_];
  next_ = limit_ = end_ = buffer_;
  fence_ = kNoFence;
  base_ = 0;
  atEnd_ = false;
}

void InStream::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  memory_ = nullptr;
  delete[] buffer_;
  buffer_ = nullptr;
  next_ = limit_ = end_ = nullptr;
  size_ = 0;
}

std::size_t InStream::ReadAt(int64_t pos, unsigned char* to, std::size_t count) {
  if (memory_) {
    if (pos < 0 || pos >= size_) return 0;
    count = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - pos));
    std::memcpy(to, memory_ + pos, count);
    return count;
  }
  if (!file_) return 0;
  if (pos != filePos_) {
    if (std::fseek(file_, static_cast<long>(pos), SEEK_SET) != 0) return 0;
    filePos_ = pos;
  }
  std::size_t got = std::fread(to, 1, count, file_);
  filePos_ += static_cast<int64_t>(got);
  return got;
}

void InStream::FenceLimit() {
  limit_ = end_;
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

bool InStream::ChunkTagAt(int64_t pos) {
  unsigned char tag[4];
  if (pos >= base_ && pos + 4 <= base_ + (end_ - buffer_)) {
    std::memcpy(tag, buffer_ + (pos - base_), 4);
  } else if (ReadAt(pos, tag, 4) != 4) {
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
  base_ += end_ - buffer_;
  std::size_t got = ReadAt(base_, buffer_, window_);
  next_ = buffer_;
  end_ = buffer_ + got;
  FenceLimit();
  if (got == 0) {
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
  int64_t target = Tell() + static_cast<int64_t>(std::min<uint64_t>(count, size_ + 1));
  if (target > end) {
    Seek(end);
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
  file_ = std::exchange(other.file_, nullptr);
  memory_ = std::exchange(other.memory_, nullptr);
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

bool OutStream::Open(const std::string& path) {
  Close();
  name_ = path;
  // Not opened with truncation: some file systems (ext4) take a file cut to
  // nothing on opening for one being replaced, and start writing it to disk
  // as soon as it is closed, which costs more than the pass. A file already
  // holding bytes is cut to nothing here instead; an empty one, as a fresh
  // temporary file is, is left alone.
  int fd = OpenDescriptor(path, O_RDWR | O_CREAT | O_BINARY, 0666);
  if (fd < 0) return false;
  file_ = fdopen(fd, "r+b");
  if (!file_) {
    close(fd);
    return false;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || (status.st_size > 0 && ftruncate(fd, 0) != 0)) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);
  buffer_ = new Octet[kStreamBuffer];
  next_ = filled_ = buffer_;
  bufferEnd_ = buffer_ + kStreamBuffer;
  base_ = 0;
  physicalEnd_ = 0;
  markedEnd_ = -1;
  failed_ = false;
  return true;
}

void OutStream::OpenMemory(std::vector<uint8_t>* bytes, std::size_t window) {
  Close();
  name_.clear();
  memory_ = bytes;
  memory_->clear();
  window = std::max<std::size_t>(window, 1);
  buffer_ = new Octet[window];
  next_ = filled_ = buffer_;
  bufferEnd_ = buffer_ + window;
  base_ = 0;
  physicalEnd_ = 0;
  markedEnd_ = -1;
  failed_ = false;
}

bool OutStream::WriteAt(int64_t pos, const Octet* from, std::size_t count) {
  if (memory_) {
    std::size_t at = static_cast<std::size_t>(pos);
    if (memory_->size() < at + count) memory_->resize(at + count);
    std::memcpy(memory_->data() + at, from, count);
    return true;
  }
  return std::fseek(file_, static_cast<long>(pos), SEEK_SET) == 0 && std::fwrite(from, 1, count, file_) == count;
}

void OutStream::Flush() {
  if (next_ > filled_) filled_ = next_;
  std::size_t count = static_cast<std::size_t>(filled_ - buffer_);
  if (count == 0) return;
  if (!WriteAt(base_, buffer_, count)) failed_ = true;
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

void OutStream::SeekSlow(int64_t pos) {
  if (!IsOpen()) return;
  Flush();
  base_ = pos;
  next_ = filled_ = buffer_;
}

bool OutStream::Close() {
  if (!IsOpen()) return !failed_;
  Flush();
  int64_t end = markedEnd_ >= 0 ? markedEnd_ : physicalEnd_;
  if (memory_) {
    // Bytes between the furthest write and a mark beyond it (never made
    // by a pass) read as zeros, as a file's hole does.
    memory_->resize(static_cast<std::size_t>(end));
  } else {
    if (std::fflush(file_) != 0) failed_ = true;
    if (end < physicalEnd_ && ftruncate(fileno(file_), static_cast<off_t>(end)) != 0) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
  }
  file_ = nullptr;
  memory_ = nullptr;
  delete[] buffer_;
  buffer_ = next_ = filled_ = bufferEnd_ = nullptr;
  return !failed_;
}

}  // namespace velmora
