// Work spread over threads: the scan's chunks, the heard facts' tracks and
// channels.
#ifndef VELMORA_ENGINE_WORKER_THREADS_H
#define VELMORA_ENGINE_WORKER_THREADS_H

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace velmora {

// Calls work(i) for every i below n, on the calling thread and up to
// `workers` - 1 threads more, each taking the next i left. Where no more
// threads can be had, those there take every i. The first exception of any
// call leaves the rest undone and goes on up once every thread has ended.
template <typename Work>
void ForEachOnWorkers(int n, int workers, const Work& work) {
  std::atomic<int> next{0};
  std::mutex mutex;
  std::exception_ptr failure;
  auto take = [&] {
    try {
      for (int i; (i = next.fetch_add(1)) < n;) work(i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
      next = n;
    }
  };
  {
    std::vector<std::thread> pool;
    struct Joiner {
      std::vector<std::thread>& pool;
      ~Joiner() {
        for (std::thread& thread : pool) thread.join();
      }
    } joiner{pool};
    for (int t = 1; t < std::min(n, workers); ++t) {
      try {
        pool.emplace_back(take);
      } catch (const std::system_error&) {
        break;
      }
    }
    take();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace velmora

#endif
