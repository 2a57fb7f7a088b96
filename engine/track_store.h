// Where the parallel conversion keeps a track's bytes between its passes and
// until it is written out in order: in memory up to a bound, past it in a
// scratch file of the work directory, so that memory stays bounded whatever
// the size of the file and the number of its tracks.
#ifndef VELMORA_ENGINE_TRACK_STORE_H
#define VELMORA_ENGINE_TRACK_STORE_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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

// The memory the stores of one conversion may hold together: pages, taken
// as a store grows and given back as it goes, kept for the next store
// rather than handed to the allocator (whose per-thread heaps would keep
// each what it once held); called from any thread.
class MemoryBudget {
 public:
  static constexpr std::size_t kPage = std::size_t{1} << 17;
  explicit MemoryBudget(std::size_t bytes) : left_(bytes / kPage) {}
  // A page, or nullptr when the budget is spent.
  unsigned char* Take();
  void Give(unsigned char* page);

 private:
  std::mutex mutex_;
  std::size_t left_;  // pages that may still be made
  std::vector<std::unique_ptr<unsigned char[]>> free_;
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
  ~TrackStore() override { ReleasePages(); }
  TrackStore(const TrackStore&) = delete;
  TrackStore& operator=(const TrackStore&) = delete;
  bool WriteAt(int64_t pos, const unsigned char* from, std::size_t count);
  // The content ends at `end`.
  void SetSize(int64_t end) { size_ = end; }
  std::size_t ReadAt(int64_t pos, unsigned char* to, std::size_t count) override;
  int64_t Size() const override { return size_; }
  bool spilled() const { return file_ != nullptr; }
  // The bytes before `end`, but for the first page's, are neither read nor
  // written again: their memory goes back to the budget.
  void Forget(int64_t end);

 private:
  // Memory comes in the budget's pages, which never move.
  static constexpr std::size_t kPage = MemoryBudget::kPage;
  // Makes room for `end` bytes in memory, from the budget; false when it
  // has none.
  bool Grow(std::size_t end);
  void ReleasePages();

  std::shared_ptr<MemoryBudget> budget_;
  ScratchFiles* scratch_;
  std::vector<unsigned char*> pages_;
  std::unique_ptr<ScratchFile> file_;
  int64_t size_ = 0;
  int64_t written_ = 0;  // furthest byte written
};

// A pass's output stream into a store that outlives it.
std::unique_ptr<ByteSink> SinkInto(std::shared_ptr<TrackStore> store);

// A store one pass writes while the next reads it on another thread: the
// reader is given the bytes the writer has declared final, waits for more,
// and meets the end once the writer has finished or given up.
class PipeStore : public ByteSource {
 public:
  // Until the writer finishes, Size() is `sizeGuess`.
  PipeStore(std::shared_ptr<MemoryBudget> budget, ScratchFiles* scratch, int64_t sizeGuess)
      : store_(std::move(budget), scratch), guess_(sizeGuess) {}
  bool WriteAt(int64_t pos, const unsigned char* from, std::size_t count);
  // The bytes before `end` change no more.
  void Commit(int64_t end);
  // The content ends at `end`, every byte of it final.
  void Finish(int64_t end);
  // The writer stops: the reader meets the end behind what was final.
  void Abandon();
  std::size_t ReadAt(int64_t pos, unsigned char* to, std::size_t count) override;
  int64_t Size() const override;

 private:
  mutable std::mutex mutex_;
  std::condition_variable more_;
  TrackStore store_;
  int64_t guess_;
  int64_t committed_ = 0;
  bool finished_ = false;
};

// A pass's output stream into a pipe; closing it finishes the pipe.
std::unique_ptr<ByteSink> SinkInto(std::shared_ptr<PipeStore> pipe);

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
