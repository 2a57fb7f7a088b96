#include "engine/byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>  // open, close, ftruncate: both glibc and mingw-w64 have them

#ifndef O_BINARY
#define O_BINARY 0
#endif

#include <algorithm>

namespace velmora {

bool InStream::Open(const std::string& path) {
  Close();
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return false;
  std::setvbuf(file_, nullptr, _IONBF, 0);
  if (std::fseek(file_, 0, SEEK_END) == 0) size_ = std::ftell(file_);
  if (size_ < 0) size_ = 0;
  std::fseek(file_, 0, SEEK_SET);
  buffer_ = new unsigned char[kStreamBuffer];
  next_ = limit_ = buffer_;
  base_ = 0;
  atEnd_ = false;
  return true;
}

void InStream::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  delete[] buffer_;
  buffer_ = nullptr;
  next_ = limit_ = nullptr;
}

const unsigned char* InStream::Fill() {
  if (!file_) {
    atEnd_ = true;
    return nullptr;
  }
  base_ += limit_ - buffer_;
  std::size_t got = std::fread(buffer_, 1, kStreamBuffer, file_);
  next_ = buffer_;
  limit_ = buffer_ + got;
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
  int64_t target = Tell() + static_cast<int64_t>(std::min<uint64_t>(count, size_ + 1));
  if (target > size_) {
    Seek(size_);
    atEnd_ = true;
    return;
  }
  Seek(target);
}

void InStream::Seek(int64_t pos) {
  atEnd_ = false;
  if (pos >= base_ && pos <= base_ + (limit_ - buffer_)) {
    next_ = buffer_ + (pos - base_);
    return;
  }
  if (file_) std::fseek(file_, static_cast<long>(pos), SEEK_SET);
  base_ = pos;
  next_ = limit_ = buffer_;
}

bool OutStream::Open(const std::string& path) {
  Close();
  // Not opened with truncation: some file systems (ext4) take a file cut to
  // nothing on opening for one being replaced, and start writing it to disk
  // as soon as it is closed, which costs more than the pass. A file already
  // holding bytes is cut to nothing here instead; an empty one, as a fresh
  // temporary file is, is left alone.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_BINARY, 0666);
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

void OutStream::Flush() {
  if (next_ > filled_) filled_ = next_;
  std::size_t count = static_cast<std::size_t>(filled_ - buffer_);
  if (count == 0) return;
  if (std::fseek(file_, static_cast<long>(base_), SEEK_SET) != 0 ||
      std::fwrite(buffer_, 1, count, file_) != count) {
    failed_ = true;
  }
  physicalEnd_ = std::max<int64_t>(physicalEnd_, base_ + static_cast<int64_t>(count));
}

Octet* OutStream::Drain() {
  if (!file_) {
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
  if (!file_) return;
  Flush();
  base_ = pos;
  next_ = filled_ = buffer_;
}

bool OutStream::Close() {
  if (!file_) return !failed_;
  Flush();
  int64_t end = markedEnd_ >= 0 ? markedEnd_ : physicalEnd_;
  if (std::fflush(file_) != 0) failed_ = true;
  if (end < physicalEnd_ && ftruncate(fileno(file_), static_cast<off_t>(end)) != 0) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  delete[] buffer_;
  buffer_ = next_ = filled_ = bufferEnd_ = nullptr;
  return !failed_;
}

}  // namespace velmora
