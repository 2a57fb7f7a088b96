// Buffered byte streams for the engine: one byte at a time with an inline
// fast path, a call only when the buffer runs dry or fills up. Behind the
// buffer stands a ByteSource or ByteSink: a file (platform/engine_files.h),
// a block of memory (tests, the fuzz target), or a track's spill store;
// only the slow paths (refill, drain, seek) reach it.
#ifndef VELMORA_ENGINE_BYTE_STREAM_H
#define VELMORA_ENGINE_BYTE_STREAM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

constexpr std::size_t kStreamBuffer = 1 << 16;

// Bytes to read at any position. ReadAt may be called from several threads
// at once (the workers of one file share its source).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `count` bytes at `pos`; fewer at the end, 0 past it.
  virtual std::size_t ReadAt(int64_t pos, unsigned char* to, std::size_t count) = 0;
  virtual int64_t Size() const = 0;
};

// Where written bytes go, at any position; a position beyond the end
// leaves a hole that reads as zeros.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool WriteAt(int64_t pos, const unsigned char* from, std::size_t count) = 0;
  // The content ends at `end`; the sink is closed. False when any write
  // failed.
  virtual bool Finish(int64_t end) = 0;
};

// Memory as a source: `size` bytes at `data`, which must outlive it unchanged.
class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, std::size_t size) : data_(data), size_(static_cast<int64_t>(size)) {}
  std::size_t ReadAt(int64_t pos, unsigned char* to, std::size_t count) override;
  int64_t Size() const override { return size_; }

 private:
  const uint8_t* data_;
  int64_t size_;
};

// Memory as a sink: *bytes, emptied at the start, holds what was written.
class MemorySink : public ByteSink {
 public:
  explicit MemorySink(std::vector<uint8_t>* bytes) : bytes_(bytes) { bytes_->clear(); }
  bool WriteAt(int64_t pos, const unsigned char* from, std::size_t count) override;
  bool Finish(int64_t end) override;

 private:
  std::vector<uint8_t>* bytes_;
};

// Sequential reader. Get() returns 0..255, or -1 once the input has ended;
// the end is sticky (AtEnd) so a caller may test once per event. A fence
// makes the input end early, at a position of the file, until it is lifted.
// A stream moves (into the engine for a pass) but does not copy.
class InStream {
 public:
  InStream() = default;
  ~InStream() { Close(); }
  InStream(InStream&& other) noexcept { *this = std::move(other); }
  InStream& operator=(InStream&& other) noexcept;
  InStream(const InStream&) = delete;
  InStream& operator=(const InStream&) = delete;

  // Reads `source` (nullptr: it could not be opened) through a buffer of
  // `window` bytes; `name` is what a failing pass names.
  void Open(std::shared_ptr<ByteSource> source, const std::string& name, std::size_t window = kStreamBuffer);
  // Reads `size` bytes at `data`, which must outlive the stream unchanged,
  // through a buffer of `window` bytes (a small one shakes the buffer edges).
  void OpenMemory(const uint8_t* data, std::size_t size, std::size_t window = kStreamBuffer);
  void OpenMemory(const std::vector<uint8_t>& bytes, std::size_t window = kStreamBuffer) {
    OpenMemory(bytes.data(), bytes.size(), window);
  }
  void Close();
  bool IsOpen() const { return source_ != nullptr; }
  const std::shared_ptr<ByteSource>& source() const { return source_; }
  // The path it was opened on (also after a failed Open); "" for memory.
  const std::string& name() const { return name_; }

  // The slow path hands back the new position, so that the compiler keeps
  // the position in a register from one Get to the next.
  int Get() {
    const unsigned char* p = next_;
    if (__builtin_expect(p == limit_, 0)) {
      p = Fill();
      if (!p) return -1;
    }
    next_ = p + 1;
    return *p;
  }
  // Skips `count` bytes, stopping at the end of the input.
  void Skip(uint64_t count);
  bool AtEnd() const { return atEnd_; }
  int64_t Tell() const { return base_ + (next_ - buffer_); }
  void Seek(int64_t pos);
  int64_t Size() const { return size_; }

  // The input ends at `pos` (at or after the current position) until
  // LiftFence; AtFence tells such an end from the file's own.
  void SetFence(int64_t pos);
  void LiftFence();
  bool AtFence() const { return atEnd_ && fence_ < size_ && Tell() == fence_; }
  // Whether the four bytes at `pos` could start a chunk (letters or other
  // printable characters), read without moving the position.
  bool ChunkTagAt(int64_t pos);

  // Direct access for a pass that handles a whole event at a time: the
  // unread bytes of the buffer run from Cursor() to Limit(); SetCursor
  // moves past what was used.
  const unsigned char* Cursor() const { return next_; }
  const unsigned char* Limit() const { return limit_; }
  void SetCursor(const unsigned char* p) { next_ = p; }

 private:
  // Refills the buffer and returns its start, or nullptr at the end.
  const unsigned char* Fill();
  void FenceLimit();
  void Start(std::size_t window);

  static constexpr int64_t kNoFence = INT64_MAX;

  std::string name_;
  std::shared_ptr<ByteSource> source_;
  std::size_t window_ = kStreamBuffer;     // size of buffer_
  unsigned char* buffer_ = nullptr;
  const unsigned char* next_ = nullptr;
  const unsigned char* limit_ = nullptr;  // end_, or the fence where it is nearer
  const unsigned char* end_ = nullptr;    // end of the bytes read into the buffer
  int64_t fence_ = kNoFence;
  int64_t base_ = 0;  // file offset of buffer_[0]
  int64_t size_ = 0;
  bool atEnd_ = false;
};

// A byte of the output buffer. Not a character type, so that stores into the
// buffer cannot alias the stream's own pointers and the compiler keeps them
// in registers through a run of Put calls.
struct Octet {
  unsigned char value;
};

// Writer able to move back over what it has written and overwrite it. The
// buffer is a window on the file; a move inside the window costs nothing,
// one outside it flushes the window. The file ends where MarkEnd() was last
// called (or at its furthest write), so bytes left behind a shrinking
// rewrite never reach the closed file.
class OutStream {
 public:
  OutStream() = default;
  ~OutStream() { Close(); }
  OutStream(OutStream&& other) noexcept { *this = std::move(other); }
  OutStream& operator=(OutStream&& other) noexcept;
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;

  // Writes into `sink` (nullptr: it could not be created); `name` is what
  // a failing pass names.
  void Open(std::unique_ptr<ByteSink> sink, const std::string& name);
  // Writes into *bytes, emptied here, through a buffer of `window` bytes;
  // *bytes holds the whole output once the stream is closed.
  void OpenMemory(std::vector<uint8_t>* bytes, std::size_t window = kStreamBuffer);
  // Flushes, truncates to the marked end and closes; false on a write error.
  bool Close();
  bool IsOpen() const { return sink_ != nullptr; }
  // The path it was opened on (also after a failed Open); "" for memory.
  const std::string& name() const { return name_; }

  void Put(int byte) {
    Octet* p = next_;
    if (__builtin_expect(p == bufferEnd_, 0)) p = Drain();
    p->value = static_cast<unsigned char>(byte);
    next_ = p + 1;
  }
  // Writes `count` bytes at the current position.
  void Write(const unsigned char* from, std::size_t count);
  int64_t Tell() const { return base_ + (next_ - buffer_); }
  // Moves back over the last `count` bytes written (0 or 1 in practice).
  void Back(int count) {
    if (next_ - buffer_ >= count) {
      if (next_ > filled_) filled_ = next_;
      next_ -= count;
    } else {
      Seek(Tell() - count);
    }
  }
  void Seek(int64_t pos) {
    if (next_ > filled_) filled_ = next_;
    int64_t offset = pos - base_;
    if (offset >= 0 && offset <= filled_ - buffer_) {
      next_ = buffer_ + offset;
      return;
    }
    SeekSlow(pos);
  }
  // The file's content ends at the current position.
  void MarkEnd() { markedEnd_ = Tell(); }

  // Direct access, as for InStream: room from Cursor() to Limit(). A cursor
  // set back leaves what stood behind it to be overwritten or cut off.
  Octet* Cursor() const { return next_; }
  Octet* Limit() const { return bufferEnd_; }
  void SetCursor(Octet* p) { next_ = p; }
  // The file position of a byte of the window.
  int64_t PositionOf(const Octet* p) const { return base_ + (p - buffer_); }
  // Where the window starts: the bytes before it are in the sink.
  int64_t WindowStart() const { return base_; }

 private:
  // Flushes the full window and returns the new write position.
  Octet* Drain();
  void SeekSlow(int64_t pos);
  void Flush();
  void Start(std::size_t window);

  std::string name_;
  std::unique_ptr<ByteSink> sink_;
  Octet* buffer_ = nullptr;
  Octet* next_ = nullptr;
  Octet* filled_ = nullptr;  // high-water mark of the window, as of the last Seek
  Octet* bufferEnd_ = nullptr;
  int64_t base_ = 0;  // file offset of buffer_[0]
  int64_t physicalEnd_ = 0;
  int64_t markedEnd_ = -1;
  bool failed_ = false;
};

}  // namespace velmora

#endif
