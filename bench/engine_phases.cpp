// Times each phase of one conversion (scan, pass 1, pass 2, the count of
// notes the job makes before placing) against a plain buffered copy of the
// same file, best of N runs each; then both passes at once on 1 to all
// cores' workers.
//   engine_phases FILE.mid [RUNS] [none]   (none: every rule off)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "platform/engine_files.h"
#include "platform/platform.h"
#include "verify/note_count.h"

using velmora::ConvertOptions;
using velmora::Engine;
using velmora::ScratchFilesIn;
using velmora::Rule;
using velmora::RuleSet;
using velmora::TrackTable;

namespace {

double Best(int runs, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
    if (ms.count() < best) best = ms.count();
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string source = argv[1];
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::string mid = source + ".pass1.tmp", fin = source + ".pass2.tmp", copy = source + ".copy.tmp";
  // Every rule, or with "none" only the MacBinary one.
  const RuleSet rules = argc > 3 && std::string(argv[3]) == "none" ? RuleSet().With(Rule::kMac) : RuleSet::All();
  TrackTable table;
  Engine engine(rules, table);

  double copyMs = Best(runs, [&] { velmora::platform::CopyFile(source, copy, false); });
  double scanMs = Best(runs, [&] { velmora::ScanFile(engine, source); });
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  double scanAllMs = Best(runs, [&] { velmora::ScanFile(engine, source, cores); });
  double pass1Ms = Best(runs, [&] { velmora::FilterFile(engine, source, mid); });
  double pass2Ms = Best(runs, [&] { velmora::CompactFile(engine, mid, fin); });
  double checkMs = Best(runs, [&] { velmora::NotesLost(source, fin); });
  long long size = velmora::platform::FileSize(source);
  double mb = size / 1048576.0;
  std::printf("%-8s %9s %8s %9s\n", "phase", "ms", "x copy", "MB/s");
  const struct {
    const char* name;
    double ms;
  } rows[] = {{"copy", copyMs}, {"scan", scanMs}, {"scan -j0", scanAllMs}, {"pass1", pass1Ms}, {"pass2", pass2Ms}, {"check", checkMs}};
  for (const auto& r : rows) std::printf("%-8s %9.1f %8.1f %9.0f\n", r.name, r.ms, r.ms / copyMs, mb / (r.ms / 1000));
  double without = scanMs + pass1Ms + pass2Ms;
  std::printf("scan + passes %.1f ms, with the check %.1f ms (x %.2f)\n", without, without + checkMs,
              (without + checkMs) / without);
  ScratchFilesIn scratch(velmora::platform::DirectoryOf(fin));
  for (int workers = 1; workers <= cores; workers = workers == cores ? cores + 1 : std::min(cores, workers * 2)) {
    double ms = Best(runs, [&] { velmora::ConvertFile(engine, source, fin, ConvertOptions{workers, ConvertOptions::kMemory, &scratch}); });
    std::printf("convert on %2d workers %9.1f ms %8.1f x copy %6.0f MB/s\n", workers, ms, ms / copyMs, mb / (ms / 1000));
  }
  std::remove(mid.c_str());
  std::remove(fin.c_str());
  std::remove(copy.c_str());
  return 0;
}
