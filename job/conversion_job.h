// The conversion job: a file goes through both passes and lands in place
// (with a backup), in the fixed output file or in a chosen file; a pattern
// converts every file it matches.
#ifndef VELMORA_JOB_CONVERSION_JOB_H
#define VELMORA_JOB_CONVERSION_JOB_H

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "job/job_ui.h"
#include "job/outcome.h"
#include "job/work_dir.h"
#include "settings/settings.h"
#include "verify/note_count.h"

namespace velmora {

// Sources up to this size are compared with their result in full, as
// --verify compares them, before the result is placed; of larger ones the
// notes are counted.
constexpr long long kFullCheckBound = 16ll << 20;
// The differences a refusal shows.
constexpr std::size_t kDifferencesShown = 3;

struct JobCounts {
  int matched = 0;
  int converted = 0;
  int failed = 0;
};

class ConversionJob {
 public:
  // Each file is converted with an engine of its own, so that no file's
  // result depends on the files converted before it; `table` describes the
  // file converted last.
  ConversionJob(const Settings& settings, TrackTable& table, const WorkDir& workDir, JobUi& ui)
      : settings_(settings), table_(table), workDir_(workDir), ui_(ui) {}

  // The per-track rules of this file survive its next conversion (they were
  // set in the track dialog); any other file gets the Settings' rules.
  void KeepTrackRulesFor(const std::string& listedPath) { listedPath_ = listedPath; }
  // A result that loses or invents notes, changes the music, or is larger
  // than its source, is placed all the same (the command line's --force);
  // by default the source stays as it is.
  void PlaceAnyway(bool place) { placeAnyway_ = place; }
  // The track chunks of each file are scanned and converted on this many
  // workers (by default one per core).
  void TrackWorkers(int workers) { trackWorkers_ = workers; }
  int trackWorkers() const { return trackWorkers_; }
  // Whether the source's notes are counted on a thread of their own while
  // the conversion runs (by default), or after it: where other files keep
  // every core busy.
  void CountAlongside(bool alongside) { countAlongside_ = alongside; }

  // Converts every file that `pattern` (a path, maybe with wildcards in its
  // name) matches, searching in the pattern's folder: in place, to the
  // Settings' fixed output file, or each to a file the user chooses. After
  // each file the front end hears its outcome, the player starts when the
  // Settings say so, and the progress bar goes back to 0.
  JobCounts ConvertMatchingFiles(const std::string& pattern, Destination destination);
  // The files `pattern` matches, as absolute paths in the order the system
  // lists them; the pattern's folder becomes the current directory.
  static std::vector<std::string> MatchingFiles(const std::string& pattern);
  // One file, `source` an absolute path; `target` is the output file for
  // kFixedFile and kChosenFile.
  Outcome Convert(const std::string& source, Destination destination, const std::string& target);
  // Starts the player on a converted file; the front end hears when it did not start.
  void StartPlayer(const std::string& converted);

 private:
  Outcome ConvertFound(const std::string& source, Destination destination);
  void ScanKeepingTrackRules(Engine& engine, const std::string& source);
  bool RunPasses(Engine& engine, const std::string& final, Outcome* outcome);
  bool MayPlace(const std::string& final, NoteCheck& check, Outcome* outcome);
  void CompareMusic(const std::string& final, const NoteCheck& check, Outcome* outcome) const;
  void PlaceInPlace(const std::string& final, Outcome* outcome);
  void PlaceAt(const std::string& target, const std::string& final, Outcome* outcome);

  const Settings& settings_;
  TrackTable& table_;
  const WorkDir& workDir_;
  JobUi& ui_;
  std::string listedPath_;
  bool placeAnyway_ = false;
  bool countAlongside_ = true;
  int trackWorkers_ = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
};

}  // namespace velmora

#endif
