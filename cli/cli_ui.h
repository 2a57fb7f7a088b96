// The conversion job's front end on a terminal, and the report it keeps of
// every file for --json.
#ifndef VELMORA_CLI_CLI_UI_H
#define VELMORA_CLI_CLI_UI_H

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/interrupts.h"
#include "engine/rmid_container.h"
#include "job/job_ui.h"
#include "verify/verify.h"

namespace velmora {

enum class Answer { kAsk, kYes, kNo };

struct TrackReport {
  int index;
  std::string name;  // raw bytes from the file
  int32_t lengthBefore;
  int32_t newLength;
  std::optional<int32_t> percent;
};

// What became of one file, for the JSON report.
struct FileReport {
  std::string source;
  std::string output;
  long long sourceSize = -1;
  long long newSize = -1;
  std::vector<TrackReport> tracks;
  std::vector<std::string> messages;
  bool failed = false;
  bool matched = true;  // false: the pattern matched no file
  std::string code;     // how it ended, the same in every language
  std::optional<VerifyResult> verify;  // with --verify, once converted
  std::optional<Savings> savings;      // with --stats, once converted
  uint16_t sharedChannels = 0;         // channels several tracks share, once converted
  uint16_t inTimeOrder = 0;            // of those, the ones decided in time order
  std::optional<RmidContainer> container;  // the result's, an RMID container
};

// A request to stop as the run tells it: the signal and the one line that
// says what it interrupted, `source` while it was converted or after it.
Interrupted InterruptOf(int signal, bool converting, const std::string& source);

class CliUi : public JobUi {
 public:
  // Texts go to `out` and `err`; the progress bar only to a terminal that
  // is standard error itself.
  CliUi(Answer answer, bool quiet, bool json, bool completion, const TrackTable* table,
        std::ostream& out = std::cout, std::ostream& err = std::cerr);

  void NoMatch(const std::string& pattern);
  // The completion line names its file (a run of more than one file).
  void NameFiles(bool name) { nameFiles_ = name; }
  std::vector<FileReport>& reports() { return reports_; }
  // The report of the file converted last.
  FileReport& Current();
  // A safe point: throws Interrupted when a request to stop came. Called
  // while a file is converted (before its source is moved) and between files.
  void StopIfInterrupted();

  bool AskOverwrite(const std::string& path) override;
  bool ChooseSaveFile(const std::string& startPath, std::string* chosen) override;
  void ShowWaitCursor() override {}
  void BeforePlacing() override { StopIfInterrupted(); }
  void FileStarted(const std::string& source) override;
  void FileDone(const Outcome& outcome) override;
  void SetProgress(int position) override;
  void PlayerFailed(const std::string& file) override;
  void ReportProgress(int position) override;
  void ReportTrackResult(int track, int32_t newLength, std::optional<int32_t> percent) override;

 private:
  void Warn(const std::string& text);  // on standard error, in the report
  void Error(const std::string& text);  // the same, and the file failed
  void Tell(const std::string& text);   // on standard output, in the report
  void ClearProgress();

  const TrackTable* table_;
  Answer answer_;
  bool quiet_;
  bool json_;
  bool completion_;
  bool nameFiles_ = false;
  bool progressShown_ = false;
  bool converting_ = false;  // between FileStarted and FileDone
  bool terminal_;
  std::ostream& out_;
  std::ostream& err_;
  std::vector<FileReport> reports_;
};

}  // namespace velmora

#endif
