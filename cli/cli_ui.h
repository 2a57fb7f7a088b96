// The conversion job's front end on a terminal.
#ifndef VELMORA_CLI_CLI_UI_H
#define VELMORA_CLI_CLI_UI_H

#include <optional>
#include <string>
#include <vector>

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

// What the job told about one file, for the JSON report.
struct FileReport {
  std::string source;
  std::string output;
  long long sourceSize = -1;
  long long newSize = -1;
  std::vector<TrackReport> tracks;
  std::vector<std::string> messages;
  bool failed = false;
  bool matched = true;  // false: the pattern matched no file
  std::optional<VerifyResult> verify;  // with --verify, once converted
  std::optional<Savings> savings;      // with --stats, once converted
  uint16_t sharedChannels = 0;         // channels several tracks share, once converted
};

class CliUi : public JobUi {
 public:
  CliUi(Answer answer, bool quiet, bool json, const TrackTable* table);

  void BeginFile(const std::string& field) { field_ = field; }
  // With --stats: keep the engine's savings of every converted file.
  void CollectSavingsFrom(const Engine* engine) { engine_ = engine; }
  void NoMatch(const std::string& pattern);
  // Compare each converted file with its original (--verify).
  void VerifyWith(const VerifyRules& rules) { verifyRules_ = rules; }
  std::vector<FileReport>& reports() { return reports_; }

  void ShowError(const std::string& text) override;
  void ShowInfo(const std::string& text, bool failure) override;
  bool AskYesNo(const std::string& text) override;
  bool ChooseSaveFile(const std::string& startPath, std::string* chosen) override;
  void SetProgress(int position) override;
  void ShowWaitCursor() override {}
  std::string ReadFileField() override { return field_; }
  void FileStarted(const std::string& source) override;
  void NotesLost(const std::string& source, const std::string& what, bool placed) override;
  void FileConverted(const std::string& source, const std::string& output, long long sourceSize,
                     long long newSize) override;
  void ReportProgress(int position) override;
  void ReportTrackResult(int track, int32_t newLength, std::optional<int32_t> percent) override;

 private:
  FileReport& Current();  // the report of the file being converted
  void ClearProgress();

  const TrackTable* table_;
  const Engine* engine_ = nullptr;
  Answer answer_;
  bool quiet_;
  bool json_;
  bool progressShown_ = false;
  bool terminal_;
  std::string field_;
  std::optional<VerifyRules> verifyRules_;
  std::vector<FileReport> reports_;
};

}  // namespace velmora

#endif
