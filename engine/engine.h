// The conversion engine's face: the scan and the two passes over SMF
// files, and both passes at once over a file's tracks on a pool of workers.
// What the passes keep while they run is theirs (engine/passes.h).
#ifndef VELMORA_ENGINE_ENGINE_H
#define VELMORA_ENGINE_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/byte_stream.h"
#include "engine/rules.h"
#include "engine/savings.h"
#include "engine/track_store.h"
#include "engine/track_table.h"

namespace velmora {

// Result of the scan or a pass. The numbers are those of the message
// templates (ErrorTemplates) a failure is shown with.
enum class PassResult : int16_t {
  kOk = -1,
  kCannotOpenInput = 2,  // failedPath: the input
  kNotSmf = 3,           // the input is no Standard MIDI File we handle
  kCannotCreateOutput = 4,  // the output cannot be created or written
};
constexpr PassResult kPassOk = PassResult::kOk;
constexpr PassResult kScanOk = PassResult::kOk;
constexpr PassResult kCannotOpenInput = PassResult::kCannotOpenInput;
constexpr PassResult kNotSmf = PassResult::kNotSmf;
constexpr PassResult kCannotCreateOutput = PassResult::kCannotCreateOutput;

// What the engine tells its caller while a pass runs; both calls must show
// their news at once, because no messages are processed meanwhile.
class EngineReport {
 public:
  virtual ~EngineReport() = default;
  virtual void ReportProgress(int position) = 0;
  // percent is empty when the scan measured no length for the track.
  virtual void ReportTrackResult(int track, int32_t newLength, std::optional<int32_t> percent) = 0;
};

// How Convert spreads a file over the machine: its track chunks on
// `workers` threads; a file of one track with pass 2 on a thread of its own
// reading behind pass 1 (with 1 worker, the two passes one after the other,
// as a damaged file always takes them). What the passes hold between
// them stays in memory up to about `memory` bytes in all, and past that in
// files of `scratch` (in memory when that is nullptr).
struct ConvertOptions {
  static constexpr std::size_t kMemory = std::size_t{8} << 20;
  int workers = 1;
  std::size_t memory = kMemory;
  ScratchFiles* scratch = nullptr;
};

class Passes;

// One instance per file: what carries from pass to pass within the file
// (resendStatus, nrpnMsb/nrpnLsb) still carries, and nothing carries from one
// file to the next, since each conversion makes an engine of its own.
// `rules` are read at each scan and pass: the caller may change them between.
class Engine {
 public:
  Engine(const RuleSet& rules, TrackTable& table);
  // The engine keeps a reference to the rules: never to a temporary.
  Engine(RuleSet&& rules, TrackTable& table) = delete;
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void SetReport(EngineReport* report);

  // The scan reads `file` from its start, its track chunks on up to
  // `workers` threads where they stand as their headers declare (the same
  // table either way); the passes read `in` and write `out` and close
  // both. A stream that did not open gives
  // kCannotOpenInput or kCannotCreateOutput; failedPath() is then, as for
  // kNotSmf and a write error, the name() of the stream concerned. On files:
  // platform/engine_files.h.
  PassResult ScanTracks(InStream& file, int workers = 1);
  PassResult FilterPass(InStream& in, OutStream& out);
  PassResult CompactPass(InStream& in, OutStream& out);
  // Both passes from `in` to `out`, the same bytes as FilterPass then
  // CompactPass; the scan of the same file must come first. Progress and
  // track results are reported on the calling thread, in track order; a
  // report that throws stops the workers and goes on up.
  PassResult Convert(InStream& in, OutStream& out, const ConvertOptions& options);

  const std::string& failedPath() const;
  // What the last conversion (pass 1, then pass 2) saved, line by line;
  // every conversion counts it, on the same path.
  const Savings& savings() const;
  // The new length of each track the last pass 2 wrote.
  const std::vector<int32_t>& newLength() const;
  // For tests: every event through the event-by-event loops, so that the
  // runs over the buffers can be held against them.
  void EventByEvent(bool on);

 private:
  std::unique_ptr<Passes> passes_;
};

}  // namespace velmora

#endif
