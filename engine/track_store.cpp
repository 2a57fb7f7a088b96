#include "engine/track_store.h"

#include <algorithm>
#include <cstring>

namespace velmora {

bool TrackStore::WriteAt(int64_t pos, const unsigned char* from, std::size_t count) {
  const int64_t end = pos + static_cast<int64_t>(count);
  if (!file_ && end > static_cast<int64_t>(bound_) && scratch_) {
    file_ = scratch_->Make();
    if (!file_ || (written_ > 0 && !file_->WriteAt(0, memory_.data(), static_cast<std::size_t>(written_)))) {
      file_.reset();
      return false;
    }
    std::vector<unsigned char>().swap(memory_);
  }
  written_ = std::max(written_, end);
  if (file_) return file_->WriteAt(pos, from, count);
  if (memory_.size() < static_cast<std::size_t>(end)) {
    // Room grows by doubling, never past the bound.
    if (memory_.capacity() < static_cast<std::size_t>(end))
      memory_.reserve(std::max<std::size_t>(end, std::min(2 * memory_.capacity(), bound_)));
    memory_.resize(static_cast<std::size_t>(end));
  }
  std::memcpy(memory_.data() + pos, from, count);
  return true;
}

std::size_t TrackStore::ReadAt(int64_t pos, unsigned char* to, std::size_t count) {
  if (pos < 0 || pos >= size_) return 0;
  count = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - pos));
  if (file_) return file_->ReadAt(pos, to, count);
  // Bytes past the furthest write (a hole) read as zeros.
  std::size_t inMemory = static_cast<std::size_t>(std::clamp<int64_t>(written_ - pos, 0, static_cast<int64_t>(count)));
  std::memcpy(to, memory_.data() + pos, inMemory);
  std::memset(to + inMemory, 0, count - inMemory);
  return count;
}

namespace {

class StoreSink : public ByteSink {
 public:
  explicit StoreSink(std::shared_ptr<TrackStore> store) : store_(std::move(store)) {}
  bool WriteAt(int64_t pos, const unsigned char* from, std::size_t count) override {
    if (!store_->WriteAt(pos, from, count)) failed_ = true;
    return !failed_;
  }
  bool Finish(int64_t end) override {
    store_->SetSize(end);
    return !failed_;
  }

 private:
  std::shared_ptr<TrackStore> store_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ByteSink> SinkInto(std::shared_ptr<TrackStore> store) {
  return std::make_unique<StoreSink>(std::move(store));
}

std::size_t RangeSource::ReadAt(int64_t pos, unsigned char* to, std::size_t count) {
  if (pos < 0 || pos >= size_) return 0;
  count = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - pos));
  return whole_->ReadAt(offset_ + pos, to, count);
}

}  // namespace velmora
