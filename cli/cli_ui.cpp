/*
 * Tells the user how each conversion goes and gathers the same facts in one report per file.
 * FileStarted opens a report, messages and track results are added to the newest one while the
 * passes run, and FileDone closes the file with its code and sizes. A pending signal is acted on
 * at chosen points only, during progress and around the overwrite question, and leaves as a thrown
 * Interrupted. The progress bar shares the terminal with the messages, so Warn wipes it before
 * writing.
 */
#include "cli/cli_ui.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/cli_texts.h"
#include "cli/interrupts.h"
#include "platform/engine_files.h"

namespace velmora {

Interrupted InterruptOf(int signal, bool converting, const std::string& source) {
  const Msg what = converting ? Msg::kInterruptedWhile : Msg::kInterruptedAfter;
  return {signal, TextWith(what, source) + " (" + InterruptName(signal) + ")"};
}

// `table` is kept as a pointer and read without a null test when tracks are reported and a file is
// done. The bar needs `err` to be std::cerr itself, because it is drawn on stderr directly.
CliUi::CliUi(Answer answer, bool quiet, bool json, bool completion, const TrackTable* table, std::ostream& out,
             std::ostream& err)
    : table_(table),
      answer_(answer),
      quiet_(quiet),
      json_(json),
      completion_(completion),
      terminal_(&err == &std::cerr && isatty(STDERR_FILENO) != 0),
      out_(out),
      err_(err) {}

// A message can come before any file has started; it then gets a report without a source.
FileReport& CliUi::Current() {
  if (reports_.empty()) reports_.emplace_back();
  return reports_.back();
}

void CliUi::FileStarted(const std::string& source) {
  reports_.emplace_back();
  reports_.back().source = source;
  converting_ = true;
}

void CliUi::StopIfInterrupted() {
  const int signal = PendingInterrupt();
  if (signal == 0) return;
  // The bar is wiped before the throw, so that the next text starts on an empty line.
  ClearProgress();
  throw InterruptOf(signal, converting_, Current().source);
}

// With --json too, unless -q: the report is for programs, standard error
// for the person who runs them.
void CliUi::Warn(const std::string& text) {
  ClearProgress();
  Current().messages.push_back(text);
  // Silent only when both flags are set: -q alone still prints errors.
  if (!json_ || !quiet_) err_ << "velmora: " << text << '\n';
}

void CliUi::Tell(const std::string& text) {
  Current().messages.push_back(text);
  if (!quiet_ && !json_) out_ << text << '\n';
}

void CliUi::Error(const std::string& text) {
  Warn(text);
  Current().failed = true;
}

void CliUi::FileDone(const Outcome& outcome) {
  converting_ = false;
  ClearProgress();
  Current().code = FailureCode(outcome);
  if (!outcome.notesLost.empty()) Warn(NotesLostText(outcome));
  // A refused result is left out here because FailureText below already lists its differences.
  if (!outcome.musicChanged.empty() && outcome.status == Status::kConverted) Warn(MusicPlacedText(outcome));
  if (outcome.status == Status::kFailed) {
    Error(FailureText(outcome));
    return;
  }
  if (outcome.status != Status::kConverted) {
    if (outcome.failure != Failure::kNone) Tell(FailureText(outcome));
    return;
  }
  FileReport& report = Current();
  report.output = outcome.output;
  report.sourceSize = outcome.sourceSize;
  report.newSize = outcome.newSize;
  report.sharedChannels = table_->sharedChannels;
  report.inTimeOrder = table_->heard.inTimeOrder;
  if (RmidContainer rmid; FindRmidFile(outcome.output, &rmid)) report.container = rmid;
  if (!completion_) return;
  Tell((nameFiles_ ? outcome.source + ": " : std::string()) + CompletionText(outcome));
}

void CliUi::PlayerFailed(const std::string&) { Error(TextOf(Msg::kNoPlayer)); }

bool CliUi::AskOverwrite(const std::string& path) {
  StopIfInterrupted();
  ClearProgress();
  const std::string text = TextWith(Msg::kOverwrite, path);
  // With --json the refusal is not printed; the answer is still No.
  if (answer_ == Answer::kNo && !json_) err_ << "velmora: " << text << TextOf(Msg::kAnsweredNo) << '\n';
  if (answer_ != Answer::kAsk) return answer_ == Answer::kYes;
  if (!isatty(STDIN_FILENO)) {
    err_ << "velmora: " << text << TextOf(Msg::kNotATerminal) << '\n';
    return false;
  }
  err_ << text << TextOf(Msg::kYesNo) << std::flush;
  std::string line;
  const bool answered = static_cast<bool>(std::getline(std::cin, line));
  // Checked before `answered`, so an interrupted wait ends the run instead of counting as No.
  StopIfInterrupted();  // the request also ends the wait for an answer
  if (!answered) return false;
  return !line.empty() && (line[0] == 'y' || line[0] == 'Y');
}

bool CliUi::ChooseSaveFile(const std::string&, std::string*) { return false; }

void CliUi::SetProgress(int position) {
  if (position == 0) ClearProgress();
}

// The passes report often: the safe point while a file is converted.
void CliUi::ReportProgress(int position) {
  StopIfInterrupted();
  if (quiet_ || json_ || !terminal_) return;
  if (position > 100) position = 100;
  if (position < 0) position = 0;
  // Position 50 fills 20 of the 40 places.
  int filled = position * 40 / 100;
  std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
               40 - filled, "", position);
  std::fflush(stderr);
  progressShown_ = true;
}

void CliUi::ClearProgress() {
  if (!progressShown_) return;
  // The bar takes 47 columns: 40 places, two brackets, a space and four for the percentage. 48
  // blanks cover it.
  std::fprintf(stderr, "\r%*s\r", 48, "");
  std::fflush(stderr);
  progressShown_ = false;
}

void CliUi::ReportTrackResult(int track, int32_t newLength, std::optional<int32_t> percent) {
  Current().tracks.push_back({track, table_->NameOf(track), table_->LengthBeforeOf(track), newLength, percent});
}

// The pattern stands in for a source in a report of its own, so the failure is not added to the
// file before it.
void CliUi::NoMatch(const std::string& pattern) {
  reports_.emplace_back();
  reports_.back().source = pattern;
  reports_.back().matched = false;
  reports_.back().failed = true;
  reports_.back().code = "no-match";
  const std::string text = TextWith(Msg::kNoMatch, pattern);
  reports_.back().messages.push_back(text);
  if (!json_ || !quiet_) err_ << "velmora: " << text << '\n';
}

}  // namespace velmora
