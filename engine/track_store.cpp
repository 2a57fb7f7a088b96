#include "engine/track_store.h"

#include <algorithm>
#include <cstring>

namespace velmora {

bool TrackStore::Grow(std::size_t end) {
  while (pages_.size() * kPage < end) {
    if (!budget_->Take(kPage)) return !scratch_;
    pages_.emplace_back(new unsigned char[kPage]);
  }
  return true;
}

bool TrackStore::WriteAt(int64_t pos, const unsigned char* from, std::size_t count) {
  const int64_t end = pos + static_cast<int64_t>(count);
  if (!file_ && !Grow(static_cast<std::size_t>(end))) {
    file_ = scratch_->Make();
    bool moved = file_ != nullptr;
    for (std::size_t page = 0; moved && page * kPage < static_cast<std::size_t>(written_); ++page) {
      const std::size_t bytes = std::min(kPage, static_cast<std::size_t>(written_) - page * kPage);
      moved = file_->WriteAt(static_cast<int64_t>(page * kPage), pages_[page].get(), bytes);
    }
    if (!moved) {
      file_.reset();
      return false;
    }
    budget_->Give(pages_.size() * kPage);
    pages_.clear();
  }
  written_ = std::max(written_, end);
  if (file_) return file_->WriteAt(pos, from, count);
  while (count > 0) {
    const std::size_t page = static_cast<std::size_t>(pos) / kPage, at = static_cast<std::size_t>(pos) % kPage;
    const std::size_t n = std::min(count, kPage - at);
    std::memcpy(pages_[page].get() + at, from, n);
    pos += static_cast<int64_t>(n);
    from += n;
    count -= n;
  }
  return true;
}

std::size_t TrackStore::ReadAt(int64_t pos, unsigned char* to, std::size_t count) {
  if (pos < 0 || pos >= size_) return 0;
  count = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - pos));
  if (file_) return file_->ReadAt(pos, to, count);
  // Bytes past the furthest write (a hole) read as zeros.
  const std::size_t got = count;
  for (; count > 0 && pos < written_;) {
    const std::size_t page = static_cast<std::size_t>(pos) / kPage, at = static_cast<std::size_t>(pos) % kPage;
    const std::size_t n = std::min({count, kPage - at, static_cast<std::size_t>(written_ - pos)});
    std::memcpy(to, pages_[page].get() + at, n);
    pos += static_cast<int64_t>(n);
    to += n;
    count -= n;
  }
  std::memset(to, 0, count);
  return got;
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
