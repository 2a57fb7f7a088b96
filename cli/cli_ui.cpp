#include "cli/cli_ui.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace velmora {

namespace {

// Messages are made for a message box: they start and end with line breaks.
std::string OneBlock(const std::string& text) {
  std::size_t begin = text.find_first_not_of('\n');
  if (begin == std::string::npos) return std::string();
  std::size_t end = text.find_last_not_of('\n');
  return text.substr(begin, end - begin + 1);
}

}  // namespace

CliUi::CliUi(Answer answer, bool quiet, bool json, const TrackTable* table)
    : table_(table),
      answer_(answer), quiet_(quiet), json_(json), terminal_(isatty(STDERR_FILENO) != 0) {}

FileReport& CliUi::Current() {
  if (reports_.empty()) reports_.emplace_back();
  return reports_.back();
}

void CliUi::FileStarted(const std::string& source) {
  reports_.emplace_back();
  reports_.back().source = source;
}

void CliUi::ShowError(const std::string& text) {
  ClearProgress();
  Current().messages.push_back(OneBlock(text));
  Current().failed = true;
  if (!json_) std::cerr << "velmora: " << OneBlock(text) << '\n';
}

void CliUi::ShowInfo(const std::string& text, bool failure) {
  ClearProgress();
  FileReport& report = Current();
  report.messages.push_back(OneBlock(text));
  if (failure) {
    report.failed = true;
    if (!json_) std::cerr << "velmora: " << OneBlock(text) << '\n';
  } else if (!quiet_ && !json_) {
    std::cout << OneBlock(text) << '\n';
  }
}

void CliUi::NotesLost(const std::string& source, const std::string& what, bool placed) {
  ClearProgress();
  std::string line = source + (placed ? ": placed all the same (--force), though the result changes the notes: "
                                      : ": not converted, the result would change the notes: ") + what;
  Current().messages.push_back(line);
  if (!json_) std::cerr << "velmora: " << line << '\n';
}

bool CliUi::AskYesNo(const std::string& text) {
  ClearProgress();
  if (answer_ == Answer::kNo && !json_) std::cerr << "velmora: " << OneBlock(text) << " (no: -n)\n";
  if (answer_ != Answer::kAsk) return answer_ == Answer::kYes;
  if (!isatty(STDIN_FILENO)) {
    std::cerr << "velmora: " << OneBlock(text) << " (no: standard input is not a terminal)\n";
    return false;
  }
  std::cerr << OneBlock(text) << " [y/N] " << std::flush;
  std::string line;
  if (!std::getline(std::cin, line)) return false;
  return !line.empty() && (line[0] == 'y' || line[0] == 'Y');
}

bool CliUi::ChooseSaveFile(const std::string&, std::string*) { return false; }

void CliUi::SetProgress(int position) {
  if (position == 0) ClearProgress();
}

void CliUi::ReportProgress(int position) {
  if (quiet_ || json_ || !terminal_) return;
  if (position > 100) position = 100;
  if (position < 0) position = 0;
  int filled = position * 40 / 100;
  std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
               40 - filled, "", position);
  std::fflush(stderr);
  progressShown_ = true;
}

void CliUi::ClearProgress() {
  if (!progressShown_) return;
  std::fprintf(stderr, "\r%*s\r", 48, "");
  std::fflush(stderr);
  progressShown_ = false;
}

void CliUi::FileConverted(const std::string& source, const std::string& output, long long sourceSize,
                          long long newSize) {
  FileReport& report = Current();
  report.output = output;
  report.sourceSize = sourceSize;
  report.newSize = newSize;
  report.sharedChannels = table_->sharedChannels;
  if (engine_) report.savings = engine_->savings();
  if (!verifyRules_) return;
  // In place, the original is now the backup whose last character is '_'.
  std::string original = source;
  if (output == source) original.back() = '_';
  report.verify = VerifyConversion(original, output, *verifyRules_);
}

void CliUi::ReportTrackResult(int track, int32_t newLength, std::optional<int32_t> percent) {
  Current().tracks.push_back({track, table_->NameOf(track), table_->LengthBeforeOf(track), newLength, percent});
}

}  // namespace velmora

namespace velmora {

void CliUi::NoMatch(const std::string& pattern) {
  reports_.emplace_back();
  reports_.back().source = pattern;
  reports_.back().matched = false;
  reports_.back().failed = true;
  reports_.back().messages.push_back("no file matches");
  if (!json_) std::cerr << "velmora: no file matches " << pattern << '\n';
}

}  // namespace velmora
