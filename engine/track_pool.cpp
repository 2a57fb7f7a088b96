// Both passes of a file, its track chunks converted on a pool of workers.
// A track's conversion depends only on its own events, the rules, the
// channels that several tracks share (on those the rules with a state stand
// aside) and what the scan found in the file, which the workers read and
// never change: each worker runs the passes of tracks with an engine of
// its own, into stores of the track's own, and the calling thread writes
// them out in track order. A worker takes pass 2 of the track it filtered
// itself, but for the last tracks, where it begins the next one first and
// leaves pass 2 to the first free worker: so no track starts late. Where
// the workers are twice as many as the tracks, pass 2 of each track runs
// beside its pass 1, reading behind it (as for a file of one track). A file
// whose chunk lengths cannot be trusted goes through the passes one after
// the other.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/passes.h"

namespace velmora {

namespace {

// Thrown inside a worker to stop its track when the conversion is stopped.
struct TrackCancelled {};

// Bytes of a store (or of a range of the source) to `out`.
bool CopyStore(ByteSource& store, OutStream& out) {
  unsigned char buffer[kStreamBuffer];
  for (int64_t pos = 0; pos < store.Size();) {
    std::size_t got = store.ReadAt(pos, buffer, sizeof buffer);
    if (got == 0) return false;
    out.Write(buffer, got);
    pos += static_cast<int64_t>(got);
  }
  return true;
}

}  // namespace

void Passes::CarryFrom(const Passes& other) {
  std::memcpy(nrpnMsb_, other.nrpnMsb_, sizeof nrpnMsb_);
  std::memcpy(nrpnLsb_, other.nrpnLsb_, sizeof nrpnLsb_);
  resendStatus_ = other.resendStatus_;
  nrpnSet_ = 0;
}

PassResult Passes::OpenTrack(InStream& in, OutStream& out, bool firstPass, int index) {
  PassResult result = OpenPass(in, out, firstPass, false);
  if (result != kPassOk) return result;
  trackIndex_ = index;
  if (!CopyTrackHeader(index)) {
    failedPath_ = in_.name();
    in_.Close();
    out_.Close();
    return kNotSmf;
  }
  return kPassOk;
}

PassResult Passes::FilterTrack(InStream& in, OutStream& out, int index) {
  ResetFilterState();
  PassResult result = OpenTrack(in, out, true, index);
  if (result != kPassOk) return result;
  while (FilterEvent()) {
  }
  return ClosePass();
}

PassResult Passes::CompactTrack(InStream& in, OutStream& out, int index) {
  PassResult result = OpenTrack(in, out, false, index);
  return result == kPassOk ? CompactOpened() : result;
}

PassResult Passes::Convert(InStream& in, OutStream& out, const ConvertOptions& options) {
  try {
    if (std::min(options.workers, table_.trackCount) > 1 && table_.chunksTrusted && in.IsOpen() && out.IsOpen())
      return ConvertTracks(in, out, options);
    return ConvertInOrder(in, out, options);
  } catch (...) {
    // A report stopped the conversion: the streams close while what they
    // write into is still there.
    in_.Close();
    out_.Close();
    throw;
  }
}

namespace {

// Two threads pay where pass 2 can read while pass 1 writes: behind the
// first few windows of pass 1's output.
constexpr int64_t kPipedSize = 4 * kStreamBuffer;

}  // namespace

// Pass 1 into a store, pass 2 from it. Where a stream did not open, pass 1
// is handed `out` to report the failure as it reports its own output's.
PassResult Passes::ConvertInOrder(InStream& in, OutStream& out, const ConvertOptions& options) {
  if (options.workers > 1 && table_.trackCount == 1 && table_.chunksTrusted && table_.foreignChunks.empty() &&
      in.IsOpen() && out.IsOpen() && in.Size() >= kPipedSize)
    return ConvertPiped(in, out, options);
  auto intermediate = std::make_shared<TrackStore>(std::make_shared<MemoryBudget>(options.memory), options.scratch);
  const std::string scratchName = options.scratch ? options.scratch->name() : "";
  OutStream mid;
  if (in.IsOpen() && out.IsOpen()) mid.Open(SinkInto(intermediate), scratchName);
  PassResult result = FilterPass(in, mid.IsOpen() ? mid : out);
  if (result != kPassOk) {
    out.Close();
    return result;
  }
  InStream back;
  back.Open(intermediate, scratchName);
  return CompactPass(back, out);
}

namespace {

// Pass 2's reports on the thread of its own, kept for the calling thread.
class PipedReport : public EngineReport {
 public:
  explicit PipedReport(const std::atomic<bool>& cancelled) : cancelled_(cancelled) {}
  void ReportProgress(int position) override {
    if (cancelled_.load(std::memory_order_relaxed)) throw TrackCancelled{};
    position_.store(position, std::memory_order_relaxed);
  }
  void ReportTrackResult(int track, int32_t newLength, std::optional<int32_t> percent) override {
    tracks_.push_back({track, newLength, percent});
  }
  int position() const { return position_.load(std::memory_order_relaxed); }
  struct TrackResult {
    int track;
    int32_t newLength;
    std::optional<int32_t> percent;
  };
  // Read once the thread has ended.
  const std::vector<TrackResult>& tracks() const { return tracks_; }

 private:
  const std::atomic<bool>& cancelled_;
  std::atomic<int> position_{0};
  std::vector<TrackResult> tracks_;
};

// What the calling thread shows while the two passes run: how far each is,
// each filling half the bar; track results as pass 2 left them.
class PipedProgress : public EngineReport {
 public:
  PipedProgress(EngineReport* shown, const PipedReport& second) : shown_(shown), second_(second) {}
  // Pass 1's position, 0 to 50.
  void ReportProgress(int position) override {
    first_ = std::max(first_, position);
    Show();
  }
  void ReportTrackResult(int track, int32_t newLength, std::optional<int32_t> percent) override {
    if (shown_) shown_->ReportTrackResult(track, newLength, percent);
  }
  void Show() {
    const int position = std::min(first_ + std::max(second_.position() - 50, 0), 100);
    if (shown_ && position > reported_) {
      reported_ = position;
      shown_->ReportProgress(position);
    }
  }

 private:
  EngineReport* shown_;
  const PipedReport& second_;
  int first_ = 0;
  int reported_ = -1;
};

}  // namespace

// The file's one track: pass 1 on the calling thread, pass 2 on a thread of
// its own and an engine of its own behind it, the one reading what the
// other has made final; the bytes, reports and savings those of the passes
// one after the other. Pass 2 reads the header's track count and the
// track's length as pass 1 copied them, before pass 1 writes them anew: it
// only copies them, and writes its own.
PassResult Passes::ConvertPiped(InStream& in, OutStream& out, const ConvertOptions& options) {
  const std::string scratchName = options.scratch ? options.scratch->name() : "";
  auto pipe = std::make_shared<PipeStore>(std::make_shared<MemoryBudget>(options.memory), options.scratch, in.Size());
  OutStream mid;
  mid.Open(SinkInto(pipe), scratchName);
  std::atomic<bool> cancelled{false};
  PipedReport relay(cancelled);
  Passes second(rules_, table_);
  second.SetReport(&relay);
  second.eventByEvent_ = eventByEvent_;
  PassResult compacted = kPassOk;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread compacting([&] {
    try {
      InStream back;
      back.Open(pipe, scratchName);
      compacted = second.CompactPass(back, out);
    } catch (const TrackCancelled&) {
    } catch (...) {
      failure = std::current_exception();
    }
    second.in_.Close();
    second.out_.Close();
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    ended.notify_all();
  });
  // Pass 2 stops and is joined however this ends, a report that throws
  // included.
  struct Joiner {
    std::thread& thread;
    std::atomic<bool>& cancelled;
    PipeStore& pipe;
    bool stop = true;
    ~Joiner() {
      if (stop) cancelled = true;
      pipe.Abandon();
      thread.join();
    }
  } joiner{compacting, cancelled, *pipe};

  PipedProgress progress(report_, relay);
  struct Shown {
    EngineReport*& report;
    EngineReport* const shown;
    ~Shown() { report = shown; }
  } shown{report_, report_};
  report_ = &progress;
  pipe_ = pipe.get();
  pipedWindow_ = -1;
  PassResult filtered = FilterPass(in, mid);
  pipe_ = nullptr;
  if (filtered != kPassOk) return filtered;
  progress.ReportProgress(50);
  for (bool finished = false; !finished;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished = ended.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; });
    }
    progress.Show();
  }
  joiner.stop = false;
  if (failure) std::rethrow_exception(failure);
  for (const PipedReport::TrackResult& t : relay.tracks()) progress.ReportTrackResult(t.track, t.newLength, t.percent);
  for (int line = 0; line < static_cast<int>(Saving::kCount); ++line) savings_.bytes[line] += second.savings_.bytes[line];
  newLength_ = second.newLength_;
  if (compacted != kPassOk) failedPath_ = second.failedPath_;
  return compacted;
}

namespace {

// One track's conversion, as a worker leaves it for the calling thread.
struct TrackWork {
  std::shared_ptr<TrackStore> intermediate;  // pass 1's, until pass 2 has read it
  // Or pass 1's output as pass 2 reads it behind pass 1 (a track with a
  // worker free for each pass).
  std::shared_ptr<PipeStore> pipe;
  std::shared_ptr<TrackStore> result;
  // Of pass 1, and of pass 2 where it follows on the same store.
  PassResult outcome = kPassOk;
  std::string failedPath;
  int32_t newLength = 0;
  Savings savings;
  // Of pass 2 behind a pipe, which runs beside pass 1.
  struct {
    PassResult outcome = kPassOk;
    std::string failedPath;
    int32_t newLength = 0;
    Savings savings;
  } piped;
  uint8_t nrpnMsb[kChannels];
  uint8_t nrpnLsb[kChannels];
  uint16_t nrpnSet = 0;
  // Source bytes' worth done: of pass 1 (or both), of pass 2 behind a pipe.
  std::atomic<int64_t> done{0};
  std::atomic<int64_t> pipedDone{0};
  int passesLeft = 2;  // under the pool's mutex
  std::atomic<bool> finished{false};
};

}  // namespace

// The workers' engines report progress here: how far the track is, and the
// moment to stop when the conversion is stopped.
class TrackProgress : public EngineReport {
 public:
  TrackProgress(const Passes& engine, const std::atomic<bool>& cancelled) : engine_(engine), cancelled_(cancelled) {}
  // The pass's share runs from `base` to `end`.
  void Start(std::atomic<int64_t>* done, int64_t base, double scale, int64_t end) {
    done_ = done;
    base_ = base;
    scale_ = scale;
    end_ = end;
  }
  void ReportProgress(int) override {
    if (cancelled_.load(std::memory_order_relaxed)) throw TrackCancelled{};
    done_->store(std::min(end_, base_ + static_cast<int64_t>(engine_.InputPosition() * scale_)),
                 std::memory_order_relaxed);
  }
  void ReportTrackResult(int, int32_t, std::optional<int32_t>) override {}

 private:
  const Passes& engine_;
  const std::atomic<bool>& cancelled_;
  std::atomic<int64_t>* done_ = nullptr;
  int64_t base_ = 0;
  double scale_ = 1;
  int64_t end_ = 0;
};

PassResult Passes::ConvertTracks(InStream& in, OutStream& out, const ConvertOptions& options) {
  const std::shared_ptr<ByteSource> source = in.source();
  const std::string sourceName = in.name();
  const int tracks = table_.trackCount;

  // What stands before the first track: the header chunk, as pass 2 leaves
  // it (a MacBinary header goes in one pass or the other).
  ResetFilterState();
  PassResult result = OpenPass(in, out, false, false);
  if (result != kPassOk) return result;
  HeaderChunk header;
  if (!ReadHeaderChunk(in_, &header)) {
    failedPath_ = in_.name();
    in_.Close();
    out_.Close();
    return kNotSmf;
  }
  if (header.macBinary) savings_[Saving::kMac] += 128;
  const int64_t headerEnd = in_.Tell();
  in_.Seek(header.start);
  trackCountPos_ = out_.Tell() + 10;
  CopyBytes(headerEnd - header.start);
  const int64_t sourceSize = in_.Size();
  in_.Close();
  // The foreign chunks, each where it stands among the tracks.
  std::size_t nextChunk = 0;
  auto copyChunksBefore = [&](int t) {
    for (; nextChunk < table_.foreignChunks.size() && table_.foreignChunks[nextChunk].beforeTrack <= t; ++nextChunk) {
      const ForeignChunk& c = table_.foreignChunks[nextChunk];
      RangeSource chunk(source, c.start, c.size);
      if (!CopyStore(chunk, out_)) return false;
    }
    return true;
  };
  auto unreadable = [&] {
    failedPath_ = sourceName;
    out_.Close();
    return kCannotOpenInput;
  };
  if (!copyChunksBefore(0)) return unreadable();

  int64_t total = 0;
  for (int t = 0; t < tracks; ++t) total += table_.lengthBefore[t] + 8;
  // Where the workers are twice as many as the tracks, each track large
  // enough has pass 2 on a worker of its own, reading behind pass 1.
  const bool pipes = 2 * tracks <= options.workers;
  const int workers = pipes ? 2 * tracks : std::min(options.workers, tracks);
  // Each worker holds a track in each pass; as many finished tracks may wait
  // for their turn to be written.
  const int window = 2 * workers;
  const auto budget = std::make_shared<MemoryBudget>(options.memory);

  std::vector<TrackWork> work(tracks);
  std::mutex mutex;
  std::condition_variable changed;
  int next = 0;       // the next track a worker takes
  int written = 0;    // tracks written out
  std::atomic<bool> cancelled{false};
  std::exception_ptr failure;
  // What each track starts from, read by the workers while this engine
  // takes in what they leave.
  Passes carried(rules_, table_);
  carried.CarryFrom(*this);

  const std::string scratchName = options.scratch ? options.scratch->name() : "";
  // What a worker leaves of a pass for the calling thread or the pass to come.
  auto leave = [&](const Passes& engine, TrackWork& w, int t) {
    w.failedPath = engine.failedPath();
    w.newLength = engine.newLength_.size() > static_cast<std::size_t>(t) ? engine.newLength_[t] : 0;
    w.savings = engine.savings_;
  };
  auto filter = [&](Passes& engine, TrackProgress& progress, int t) {
    TrackWork& w = work[t];
    const int64_t start = table_.lengthFieldPos[t] - 4;
    const int64_t size = table_.lengthBefore[t] + 8;
    engine.CarryFrom(carried);
    InStream chunk;
    chunk.Open(std::make_shared<RangeSource>(source, start, size), sourceName);
    OutStream mid;
    if (w.pipe) {
      mid.Open(SinkInto(w.pipe), scratchName);
      engine.pipe_ = w.pipe.get();
      engine.pipedWindow_ = -1;
    } else {
      w.intermediate = std::make_shared<TrackStore>(budget, options.scratch);
      mid.Open(SinkInto(w.intermediate), scratchName);
    }
    progress.Start(&w.done, 0, 0.5, size / 2);
    w.outcome = engine.FilterTrack(chunk, mid, t);
    engine.pipe_ = nullptr;
    leave(engine, w, t);
    // Pass 2 leaves the parameter numbers as pass 1 left them.
    std::memcpy(w.nrpnMsb, engine.nrpnMsb_, sizeof w.nrpnMsb);
    std::memcpy(w.nrpnLsb, engine.nrpnLsb_, sizeof w.nrpnLsb);
    w.nrpnSet = engine.nrpnSet_;
    if (w.outcome != kPassOk) w.intermediate.reset();
    w.done.store(w.outcome != kPassOk && !w.pipe ? size : size / 2, std::memory_order_relaxed);
    return w.outcome == kPassOk && !w.pipe;
  };
  // Pass 2 of a track, on the engine of whichever worker takes it: it books
  // on what pass 1 saved, as one engine taking both passes does.
  auto compact = [&](Passes& engine, TrackProgress& progress, int t) {
    TrackWork& w = work[t];
    const int64_t size = table_.lengthBefore[t] + 8;
    w.result = std::make_shared<TrackStore>(budget, options.scratch);
    OutStream fin;
    fin.Open(SinkInto(w.result), scratchName);
    InStream back;
    if (w.pipe) {
      // Pass 1 goes on beside: this pass books on nothing, and what it
      // leaves is added to what pass 1 left as the track is written.
      engine.savings_ = Savings{};
      back.Open(w.pipe, scratchName);
      progress.Start(&w.pipedDone, 0, 0.5, size - size / 2);
      w.piped.outcome = engine.CompactTrack(back, fin, t);
      w.piped.failedPath = engine.failedPath();
      w.piped.newLength = engine.newLength_.size() > static_cast<std::size_t>(t) ? engine.newLength_[t] : 0;
      w.piped.savings = engine.savings_;
      w.pipedDone.store(size - size / 2, std::memory_order_relaxed);
      return;
    }
    engine.savings_ = w.savings;
    back.Open(w.intermediate, scratchName);
    progress.Start(&w.done, size / 2, 0.5 * size / std::max<int64_t>(w.intermediate->Size(), 1), size);
    w.outcome = engine.CompactTrack(back, fin, t);
    leave(engine, w, t);
    w.intermediate.reset();
    w.done.store(size, std::memory_order_relaxed);
  };
  // A track whose pass 2 can have a worker of its own while pass 1 runs.
  auto piped = [&](int t) {
    return pipes && table_.lengthBefore[t] + 8 >= kPipedSize;
  };
  // Tracks whose pass 1 is done and whose pass 2 waits for a worker.
  std::vector<int> waiting;
  auto worker = [&] {
    Passes engine(rules_, table_);
    TrackProgress progress(engine, cancelled);
    engine.SetReport(&progress);
    int filtered = -1;  // the track whose pass 1 this worker has just done
    for (;;) {
      int t = -1;
      bool second = false;
      bool handedOn = false;
      {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
          if (cancelled) return;
          const bool another = next < tracks && next - written < window;
          // A worker goes on with pass 2 of the track it filtered, but
          // for the last tracks: then a track not yet begun comes first, so
          // that none starts late, and pass 2 waits for a free worker.
          if (filtered >= 0 && !(another && tracks - next < workers)) {
            t = std::exchange(filtered, -1);
            second = true;
            break;
          }
          if (another) {
            if (filtered >= 0) {
              waiting.push_back(std::exchange(filtered, -1));
              handedOn = true;
            }
            t = next++;
            if (piped(t)) {
              // Its pass 2 waits for a free worker from the start.
              work[t].pipe = std::make_shared<PipeStore>(budget, options.scratch, table_.lengthBefore[t] + 8);
              waiting.push_back(t);
              handedOn = true;
            }
            break;
          }
          if (!waiting.empty()) {
            auto first = std::min_element(waiting.begin(), waiting.end());
            t = *first;
            waiting.erase(first);
            second = true;
            break;
          }
          // No track to begin and no pass 2 waiting: the tracks still in
          // pass 1 go on with their own.
          if (next >= tracks) return;
          changed.wait(lock);
        }
      }
      if (handedOn) changed.notify_all();
      // How many of the track's two passes are behind it now: pass 2, or
      // pass 1 that failed, ends both (but for a pass beside a pipe).
      int passes = 2;
      try {
        if (second) {
          compact(engine, progress, t);
          passes = work[t].pipe ? 1 : 2;
        } else if (filter(engine, progress, t)) {
          filtered = t;
          passes = 0;
        } else {
          passes = work[t].pipe ? 1 : 2;
        }
      } catch (const TrackCancelled&) {
        return;
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure) failure = std::current_exception();
        cancelled = true;
        changed.notify_all();
        return;
      }
      if (passes == 0) continue;
      {
        std::lock_guard<std::mutex> lock(mutex);
        work[t].passesLeft -= passes;
        if (work[t].passesLeft > 0) continue;
        work[t].finished = true;
      }
      changed.notify_all();
    }
  };

  // The workers stop and are joined however this ends, a report that
  // throws included.
  std::vector<std::thread> pool;
  struct Joiner {
    std::vector<std::thread>& pool;
    std::mutex& mutex;
    std::condition_variable& changed;
    std::atomic<bool>& cancelled;
    ~Joiner() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        cancelled = true;
      }
      changed.notify_all();
      for (std::thread& thread : pool) thread.join();
    }
  } joiner{pool, mutex, changed, cancelled};
  for (int w = 0; w < workers; ++w) pool.emplace_back(worker);

  int64_t finishedBytes = 0;
  int reported = -1;
  auto reportProgress = [&] {
    if (!report_ || total == 0) return;
    int64_t done = finishedBytes;
    for (int t = written; t < std::min(written + window, tracks); ++t)
      done += work[t].done.load(std::memory_order_relaxed) + work[t].pipedDone.load(std::memory_order_relaxed);
    int position = static_cast<int>(done * 100 / total);
    if (position > reported) {
      reported = position;
      report_->ReportProgress(position);
    }
  };
  trackIndex_ = 0;
  while (written < tracks) {
    TrackWork& w = work[written];
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return w.finished || failure; });
      if (failure) std::rethrow_exception(failure);
      if (!w.finished) {
        lock.unlock();
        reportProgress();
        continue;
      }
    }
    if (w.pipe) {
      w.pipe.reset();
      if (w.outcome == kPassOk) {
        w.outcome = w.piped.outcome;
        w.failedPath = w.piped.failedPath;
      }
      w.newLength = w.piped.newLength;
      for (int line = 0; line < static_cast<int>(Saving::kCount); ++line) w.savings.bytes[line] += w.piped.savings.bytes[line];
    }
    if (w.outcome != kPassOk) {
      failedPath_ = w.failedPath;
      out_.Close();
      return w.outcome;
    }
    if (!copyChunksBefore(written)) return unreadable();
    outLengthPos_.push_back(out_.Tell() + 4);
    newLength_.push_back(w.newLength);
    if (!CopyStore(*w.result, out_)) {
      failedPath_ = options.scratch ? options.scratch->name() : "";
      out_.Close();
      return kCannotCreateOutput;
    }
    for (int line = 0; line < static_cast<int>(Saving::kCount); ++line) savings_.bytes[line] += w.savings.bytes[line];
    savings_.inTimeOrder += w.savings.inTimeOrder;
    for (int c = 0; c < kChannels; ++c) {
      if (!((w.nrpnSet >> c) & 1)) continue;
      nrpnMsb_[c] = w.nrpnMsb[c];
      nrpnLsb_[c] = w.nrpnLsb[c];
    }
    w.result.reset();
    finishedBytes += table_.lengthBefore[written] + 8;
    ReportTrack();
    ++trackIndex_;
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++written;
    }
    changed.notify_all();
    reportProgress();
  }
  if (!copyChunksBefore(tracks)) return unreadable();
  resendStatus_ = -1;  // as after the last end-of-track event
  // The header counts the tracks, as the passes write it.
  out_.MarkEnd();
  savings_[Saving::kOther] += (sourceSize - out_.Tell()) - savings_.Total();
  out_.Seek(trackCountPos_);
  int count = std::min(tracks, 0xFFFF);
  out_.Put(count >> 8);
  out_.Put(count & 0xFF);
  if (!out_.Close()) {
    failedPath_ = out_.name();
    return kCannotCreateOutput;
  }
  return kPassOk;
}

}  // namespace velmora
