// Helpers for the job, work-dir, platform and settings tests: a scripted
// front end, environment and directory guards, a player script.
#ifndef VELMORA_TESTS_JOB_SUPPORT_H
#define VELMORA_TESTS_JOB_SUPPORT_H

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "job/conversion_job.h"
#include "job/job_ui.h"
#include "job/work_dir.h"
#include "tests/test_support.h"

namespace velmora::test {

// A front end that answers from a script and records what it was told.
class ScriptedUi : public JobUi {
 public:
  enum class Kind { kError, kInfo, kInfoFailure, kQuestion };
  struct Message {
    Kind kind;
    std::string text;
  };

  std::string field;                 // what ReadFileField returns
  std::deque<bool> answers;          // Yes/No answers; No when used up
  std::deque<std::string> chosen;    // save-dialog choices; cancel when used up
  std::vector<Message> messages;
  std::vector<int> progress;         // SetProgress and ReportProgress alike
  std::vector<std::string> started;  // sources, in the order converted
  std::vector<std::string> saveStarts;  // start paths of the save dialog

  // The texts of one kind, in order.
  std::vector<std::string> Texts(Kind kind) const;

  void ShowError(const std::string& text) override { messages.push_back({Kind::kError, text}); }
  void ShowInfo(const std::string& text, bool failure) override {
    messages.push_back({failure ? Kind::kInfoFailure : Kind::kInfo, text});
  }
  bool AskYesNo(const std::string& text) override;
  bool ChooseSaveFile(const std::string& startPath, std::string* path) override;
  void SetProgress(int position) override { progress.push_back(position); }
  void ShowWaitCursor() override {}
  std::string ReadFileField() override { return field; }
  void FileStarted(const std::string& source) override { started.push_back(source); }
  void ReportProgress(int position) override { progress.push_back(position); }
  void ReportTrackResult(int, int32_t, std::optional<int32_t>) override {}
  void NotesLost(const std::string&, const std::string& what, bool placed) override {
    notesLost.push_back(what + (placed ? " (placed)" : ""));
  }
  std::vector<std::string> notesLost;  // what the job said a result loses
};

// Sets an environment variable (unsets it for nullopt) until destroyed.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Restores the current directory when destroyed.
class ScopedCwd {
 public:
  ScopedCwd();
  ~ScopedCwd();

 private:
  std::string old_;
};

// Names in a directory, sorted; empty when it cannot be read.
std::vector<std::string> ListDir(const std::string& dir);
bool IsDir(const std::string& path);

// Writes an executable script at `path` that records its arguments into
// `log`: the count on the first line, then one argument per line.
void WritePlayerScript(const std::string& path, const std::string& log);
// Waits for every child process the test started (the players).
void WaitForChildren();

// The overwrite question as the job asks it about `path`.
std::string OverwriteQuestion(const std::string& path);

// A conversion job over a scratch source folder, with a temporary folder
// (and so a work dir) of its own and the scripted front end.
struct JobRig {
  std::vector<ScriptedUi::Kind> Kinds() const;

  ScopedCwd cwd;
  ScratchDir dir;  // the sources
  ScratchDir tmp;  // the temporary folder
  ScopedEnv tmpdir{"TMPDIR", tmp.path()};
  WorkDir workDir = CreateWorkDir();
  Settings settings;
  TrackTable table;
  Engine engine{settings, table};
  ScriptedUi ui;
  ConversionJob job{settings, table, engine, workDir, ui};
};

}  // namespace velmora::test

#endif
