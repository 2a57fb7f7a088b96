// The conversion job: every file that matches the file field goes through
// both passes and lands in place (with a backup), in the fixed output file
// or in a chosen file.
#ifndef VELMORA_JOB_CONVERSION_JOB_H
#define VELMORA_JOB_CONVERSION_JOB_H

#include <string>

#include "engine/engine.h"
#include "job/job_ui.h"
#include "job/work_dir.h"
#include "settings/settings.h"

namespace velmora {

constexpr int kCommandConvert = 153;    // in place or to the fixed output file
constexpr int kCommandConvertAs = 154;  // to a file chosen in a save dialog

// How one file ended, for callers that count (the GUI ignores it).
enum class FileOutcome { kConverted, kSkipped, kFailed };

struct JobCounts {
  int matched = 0;
  int converted = 0;
  int failed = 0;
};

class ConversionJob {
 public:
  ConversionJob(Settings& settings, TrackTable& table, Engine& engine, const WorkDir& workDir,
                JobUi& ui)
      : settings_(settings), table_(table), engine_(engine), workDir_(workDir), ui_(ui) {}

  // The per-track rules of this file survive its next conversion (they were
  // set in the track dialog); any other file gets the Settings' rules.
  void KeepTrackRulesFor(const std::string& listedPath) { listedPath_ = listedPath; }
  // A result that loses or invents notes is placed all the same (the
  // command line's --force); by default the source stays as it is.
  void PlaceWhenNotesLost(bool place) { placeWhenNotesLost_ = place; }

  JobCounts ConvertMatchingFiles(int command);
  FileOutcome ConvertFile(int command, const std::string& foundName);

 private:
  bool MayPlace(const std::string& source, const std::string& final);
  FileOutcome PlaceInPlace(const std::string& source, const std::string& final);
  FileOutcome PlaceAt(const std::string& target, const std::string& final);
  void StartPlayer(const std::string& converted);

  Settings& settings_;
  TrackTable& table_;
  Engine& engine_;
  const WorkDir& workDir_;
  JobUi& ui_;
  std::string listedPath_;
  bool placeWhenNotesLost_ = false;
};

}  // namespace velmora

#endif
