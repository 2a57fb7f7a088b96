// Where the parallel conversion keeps a track's bytes between its passes and
// until it is written out in order: in memory up to a bound, past it in a
// scratch file of the work directory, so that memory stays bounded whatever
// the size of the file and the number of its tracks.
#ifndef VELMORA_ENGINE_TRACK_STORE_H
#define VELMORA_ENGINE_TRACK_STORE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/byte_stream.h"

namespace velmora {

// A file to write and read back, gone once released. Used by one thread at
// a time.
class ScratchFile {
 public:
  virtual ~ScratchFile() = default;
  virtual bool WriteAt(int64_t pos, const unsigned char* from, std::size_t count) = 0;
  virtual std::size_t ReadAt(int64_t pos, unsigned char* to, std::size_t count) = 0;
};

// Makes scratch files; called from any thread.
class ScratchFiles {
 public:
  virtual ~ScratchFiles() = default;
  // nullptr when none can be made.
  virtual std::unique_ptr<ScratchFile> Make() = 0;
  // What a failure names: the folder they are made in.
  virtual const std::string& name() const = 0;
};

// The memory the stores of one conversion may hold together, taken as they
// grow and given back as they go; called from any thread.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t bytes) : left_(static_cast<int64_t>(bytes)) {}
  bool Take(std::size_t bytes) {
    const int64_t n = static_cast<int64_t>(bytes);
    if (left_.fetch_sub(n, std::memory_order_relaxed) >= n) return true;
    left_.fetch_add(n, std::memory_order_relaxed);
    return false;
  }
  void Give(std::size_t bytes) { left_.fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed); }

 private:
  std::atomic<int64_t> left_;
};

// Bytes written at any position, then read: a sink while a pass writes it,
// a source for the next pass or the final file.
class TrackStore : public ByteSource {
 public:
  // The store holds its bytes in memory while `budget` has room for them,
  // and moves into a file of `scratch` once it has not (memory only when
  // `scratch` is nullptr).
  TrackStore(std::shared_ptr<MemoryBudget> budget, ScratchFiles* scratch)
      : budget_(std::move(budget)), scratch_(scratch) {}
  ~TrackStore() override { budget_->Give(pages_.size() * kPage); }
  TrackStore(const TrackStore&) = delete;
  TrackStore& operator=(const TrackStore&) = delete;
  bool WriteAt(int64_t pos, const unsigned char* from, std::size_t count);
  // The content ends at `end`.
  void SetSize(int64_t end) { size_ = end; }
  std::size_t ReadAt(int64_t pos, unsigned char* to, std::size_t count) override;
  int64_t Size() const override { return size_; }
  bool spilled() const { return file_ != nullptr; }

 private:
  // Memory comes in pages, which never move and which the allocator hands
  // on whole to the next store.
  static constexpr std::size_t kPage = std::size_t{1} << 17;
  // Makes room for `end` bytes in memory, from the budget; false when it
  // has none.
  bool Grow(std::size_t end);

  std::shared_ptr<MemoryBudget> budget_;
  ScratchFiles* scratch_;
  std::vector<std::unique_ptr<unsigned char[]>> pages_;
  std::unique_ptr<ScratchFile> file_;
  int64_t size_ = 0;
  int64_t written_ = 0;  // furthest byte written
};

// A pass's output stream into a store that outlives it.
std::unique_ptr<ByteSink> SinkInto(std::shared_ptr<TrackStore> store);

// Bytes `offset` to `offset + size` of another source, as a source of its own.
class RangeSource : public ByteSource {
 public:
  RangeSource(std::shared_ptr<ByteSource> whole, int64_t offset, int64_t size)
      : whole_(std::move(whole)), offset_(offset), size_(size) {}
  std::size_t ReadAt(int64_t pos, unsigned char* to, std::size_t count) override;
  int64_t Size() const override { return size_; }

 private:
  std::shared_ptr<ByteSource> whole_;
  int64_t offset_;
  int64_t size_;
};

}  // namespace velmora

#endif
