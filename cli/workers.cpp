#include "cli/workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/interrupts.h"
#include "platform/platform.h"

namespace velmora {

namespace {

// What a worker made of one item, told in the items' order.
struct ItemRun {
  std::ostringstream out, err;
  std::vector<FileReport> reports;
  int status = 0;
  bool begun = false;  // false: a request to stop came first
  std::optional<Interrupted> interrupted;
  bool done = false;
};

// The items the workers share: each takes the largest one not yet begun,
// so that the last ones to end are small and no worker idles long at the
// end while another converts a large file.
class ItemQueue {
 public:
  ItemQueue(const Options& options, const Settings& settings, const WorkDir& workDir, const std::vector<Item>& items,
            int trackWorkers)
      : options_(options), settings_(settings), workDir_(workDir), items_(items), trackWorkers_(trackWorkers),
        runs_(items.size()), order_(items.size()) {
    std::vector<long long> sizes(items.size(), -1);
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].matched) sizes[i] = platform::FileSize(items[i].source);
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  }

  void Work() {
    for (std::size_t k; (k = next_++) < items_.size();) {
      const std::size_t i = order_[k];
      ItemRun& run = runs_[i];
      run.begun = PendingInterrupt() == 0;
      if (run.begun && items_[i].matched) {
        try {
          run.status = ConvertOne(options_, settings_, workDir_, items_[i].source, trackWorkers_, run.out, run.err,
                                  &run.reports);
        } catch (const Interrupted& stop) {
          run.interrupted = stop;
        }
      }
      std::lock_guard<std::mutex> lock(mutex_);
      run.done = true;
      doneOne_.notify_all();
    }
  }

  ItemRun& WaitFor(std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    doneOne_.wait(lock, [&] { return runs_[i].done; });
    return runs_[i];
  }

 private:
  const Options& options_;
  const Settings& settings_;
  const WorkDir& workDir_;
  const std::vector<Item>& items_;
  const int trackWorkers_;
  std::vector<ItemRun> runs_;
  std::vector<std::size_t> order_;  // the items in the order they are taken
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable doneOne_;
};

}  // namespace

int ConvertOnWorkers(const Options& options, const Settings& settings, const WorkDir& workDir,
                     const std::vector<Item>& items, int workers, std::vector<FileReport>* reports) {
  // Fewer files than cores: the cores left over go to the files' tracks.
  ItemQueue queue(options, settings, workDir, items, std::max(1, options.jobs / workers));
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) threads.emplace_back([&queue] { queue.Work(); });

  CliUi ui(options.answer, options.quiet, options.json, settings.comp, nullptr);
  std::optional<Interrupted> stopped;
  int status = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ItemRun& run = queue.WaitFor(i);
    // Once stopped, the items not begun or stopped too are not told; those
    // done before the request still are, since the larger files go first
    // and one later in the list may have been placed meanwhile.
    if (!run.begun) {
      if (!stopped) stopped = InterruptOf(PendingInterrupt(), false, items[i].source);
      continue;
    }
    if (stopped && (run.interrupted || !items[i].matched)) continue;
    std::cout << run.out.str() << std::flush;
    std::cerr << run.err.str() << std::flush;
    if (run.interrupted) {
      stopped = *run.interrupted;
    } else if (!items[i].matched) {
      status |= TellNoMatch(ui, items[i].source, reports);
    } else {
      status |= run.status;
      for (FileReport& report : run.reports) reports->push_back(std::move(report));
    }
  }
  for (std::thread& thread : threads) thread.join();
  if (stopped) throw *stopped;
  return status;
}

}  // namespace velmora
