#include "cli/workers.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/interrupts.h"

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

// The items the workers share: each takes the next one not yet begun.
class ItemQueue {
 public:
  ItemQueue(const Options& options, const Settings& settings, const WorkDir& workDir, const std::vector<Item>& items)
      : options_(options), settings_(settings), workDir_(workDir), items_(items), runs_(items.size()) {}

  void Work() {
    for (std::size_t i; (i = next_++) < items_.size();) {
      ItemRun& run = runs_[i];
      run.begun = PendingInterrupt() == 0;
      if (run.begun && items_[i].matched) {
        try {
          run.status = ConvertOne(options_, settings_, workDir_, items_[i].source, 1, run.out, run.err, &run.reports);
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
  std::vector<ItemRun> runs_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable doneOne_;
};

}  // namespace

int ConvertOnWorkers(const Options& options, const Settings& settings, const WorkDir& workDir,
                     const std::vector<Item>& items, int workers, std::vector<FileReport>* reports) {
  ItemQueue queue(options, settings, workDir, items);
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) threads.emplace_back([&queue] { queue.Work(); });

  CliUi ui(options.answer, options.quiet, options.json, settings.comp, nullptr);
  std::optional<Interrupted> stopped;
  int status = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ItemRun& run = queue.WaitFor(i);
    if (stopped) continue;
    std::cout << run.out.str() << std::flush;
    std::cerr << run.err.str() << std::flush;
    if (run.interrupted || !run.begun) {
      stopped = run.interrupted ? *run.interrupted : InterruptOf(PendingInterrupt(), false, items[i].source);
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
