/*
 * Keeps written bytes in pages drawn from a shared budget and moves a store to a scratch file once
 * no page is left. Writers come in through the sinks, which remember a failed write; readers get
 * nothing at or past the size that has been set. The pipe puts one mutex around a store, so a
 * reader on another thread sleeps until bytes are committed or the writer ends. Commits come from
 * outside the pipe's sink, which itself only writes, finishes or abandons.
 */
#include "engine/track_store.h"

#include <algorithm>
#include <cstring>

namespace velmora {

unsigned char* MemoryBudget::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!free_.empty()) {
    unsigned char* page = free_.back().release();
    free_.pop_back();
    return page;
  }
  // Counts pages still to be allocated, so it never rises again: a returned page is reused through
  // the free list instead.
  if (left_ == 0) return nullptr;
  --left_;
  return new unsigned char[kPage];
}

void MemoryBudget::Give(unsigned char* page) {
  std::lock_guard<std::mutex> lock(mutex_);
  free_.emplace_back(page);
}

bool TrackStore::Grow(std::size_t end) {
  while (pages_.size() * kPage < end) {
    // Pages taken before a refusal stay in the list, and the move to a scratch file gives them
    // back.
    unsigned char* page = budget_->Take();
    // Without scratch files the store stays in memory all the same.
    if (!page && scratch_) return false;
    pages_.push_back(page ? page : new unsigned char[kPage]);
  }
  return true;
}

void TrackStore::ReleasePages() {
  for (unsigned char* page : pages_)
    if (page) budget_->Give(page);
  pages_.clear();
}

void TrackStore::Forget(int64_t end) {
  // Freed pages leave a null entry, so that position / kPage still finds the later ones. With
  // `end` at three pages, pages 1 and 2 go and page 3 stays; a negative `end` frees nothing.
  for (std::size_t page = 1; page < pages_.size() && static_cast<int64_t>((page + 1) * kPage) <= end; ++page) {
    if (!pages_[page]) continue;
    budget_->Give(pages_[page]);
    pages_[page] = nullptr;
  }
}

bool TrackStore::WriteAt(int64_t pos, const unsigned char* from, std::size_t count) {
  const int64_t end = pos + static_cast<int64_t>(count);
  if (!file_ && !Grow(static_cast<std::size_t>(end))) {
    file_ = scratch_->Make();
    bool moved = file_ != nullptr;
    // `written_` still excludes the new bytes here, so only earlier content is copied, the last
    // page just up to its written part. Forgotten pages are skipped.
    for (std::size_t page = 0; moved && page * kPage < static_cast<std::size_t>(written_); ++page) {
      const std::size_t bytes = std::min(kPage, static_cast<std::size_t>(written_) - page * kPage);
      if (pages_[page]) moved = file_->WriteAt(static_cast<int64_t>(page * kPage), pages_[page], bytes);
    }
    if (!moved) {
      // The pages are still held, so the earlier bytes survive and the next write that needs room
      // tries the move again.
      file_.reset();
      return false;
    }
    ReleasePages();
  }
  written_ = std::max(written_, end);
  if (file_) return file_->WriteAt(pos, from, count);
  while (count > 0) {
    const std::size_t page = static_cast<std::size_t>(pos) / kPage, at = static_cast<std::size_t>(pos) % kPage;
    const std::size_t n = std::min(count, kPage - at);
    std::memcpy(pages_[page] + at, from, n);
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
  // With 100 bytes written and a size of 120, a read of 50 at 90 is cut to 30: 10 copied, 20
  // zeroed, 30 returned.
  for (; count > 0 && pos < written_;) {
    const std::size_t page = static_cast<std::size_t>(pos) / kPage, at = static_cast<std::size_t>(pos) % kPage;
    const std::size_t n = std::min({count, kPage - at, static_cast<std::size_t>(written_ - pos)});
    std::memcpy(to, pages_[page] + at, n);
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
    // A failure sticks: later writes still reach the store, but they and the finish report false.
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

bool PipeStore::WriteAt(int64_t pos, const unsigned char* from, std::size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  return store_.WriteAt(pos, from, count);
}

void PipeStore::Commit(int64_t end) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Commits only move forward, and one that comes after the end is ignored.
    if (finished_ || end <= committed_) return;
    committed_ = end;
    store_.SetSize(end);
  }
  // Notified outside the lock, so that a woken reader needn't wait for this thread to release it.
  more_.notify_all();
}

void PipeStore::Finish(int64_t end) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    committed_ = end;
    store_.SetSize(end);
    finished_ = true;
  }
  more_.notify_all();
}

void PipeStore::Abandon() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  more_.notify_all();
}

std::size_t PipeStore::ReadAt(int64_t pos, unsigned char* to, std::size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  // One byte past `pos` is enough to wake, so reads can be short: with 1000 committed, 4096 asked
  // at 900 gives 100.
  more_.wait(lock, [&] { return finished_ || committed_ > pos; });
  if (pos < 0 || pos >= committed_) return 0;
  count = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), committed_ - pos));
  // The reader goes forward (but for a step back of a few bytes), and the
  // writer changes nothing it has committed but the first page's header:
  // what lies a page behind this read is done with.
  store_.Forget(pos - static_cast<int64_t>(MemoryBudget::kPage));
  return store_.ReadAt(pos, to, count);
}

int64_t PipeStore::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_ ? committed_ : guess_;
}

namespace {

class PipeSink : public ByteSink {
 public:
  explicit PipeSink(std::shared_ptr<PipeStore> pipe) : pipe_(std::move(pipe)) {}
  // Without this, a reader would wait forever on a writer that quit early.
  ~PipeSink() override { pipe_->Abandon(); }  // no effect once finished
  bool WriteAt(int64_t pos, const unsigned char* from, std::size_t count) override {
    if (!pipe_->WriteAt(pos, from, count)) failed_ = true;
    return !failed_;
  }
  bool Finish(int64_t end) override {
    pipe_->Finish(end);
    return !failed_;
  }

 private:
  std::shared_ptr<PipeStore> pipe_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ByteSink> SinkInto(std::shared_ptr<PipeStore> pipe) {
  return std::make_unique<PipeSink>(std::move(pipe));
}

std::size_t RangeSource::ReadAt(int64_t pos, unsigned char* to, std::size_t count) {
  if (pos < 0 || pos >= size_) return 0;
  // In a range of 50 bytes at offset 1000, a read of 20 at 40 gives at most 10, from 1040 on.
  count = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - pos));
  return whole_->ReadAt(offset_ + pos, to, count);
}

}  // namespace velmora
