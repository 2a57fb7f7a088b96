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

// A front end that answers from a script and records what the Windows
// program would show, byte for byte.
class ScriptedUi : public JobUi {
 public:
  enum class Kind { kError, kInfo, kInfoFailure, kQuestion };
  struct Message {
    Kind kind;
    std::string text;
  };

  bool completion = true;            // the completion message is shown
  std::deque<bool> answers;          // Yes/No answers; No when used up
  std::deque<std::string> chosen;    // save-dialog choices; cancel when used up
  std::vector<Message> messages;
  std::vector<int> progress;         // SetProgress and ReportProgress alike
  std::vector<std::string> started;  // sources, in the order converted
  std::vector<std::string> saveStarts;  // start paths of the save dialog

  // The texts of one kind, in order.
  std::vector<std::string> Texts(Kind kind) const;

  bool AskOverwrite(const std::string& path) override;
  bool ChooseSaveFile(const std::string& startPath, std::string* path) override;
  void SetProgress(int position) override { progress.push_back(position); }
  void ShowWaitCursor() override {}
  void FileStarted(const std::string& source) override { started.push_back(source); }
  void FileDone(const Outcome& outcome) override;
  void PlayerFailed(const std::string& file) override;
  void ReportProgress(int position) override { progress.push_back(position); }
  void ReportTrackResult(int, int32_t, std::optional<int32_t>) override {}
  std::vector<NotesFound> notesLost;  // what the job said a result loses
  std::vector<Outcome> outcomes;       // every file's, in order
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

// A conversion job over a scratch source folder, with a temporary folder
// (and so a work dir) of its own and the scripted front end.
struct JobRig {
  std::vector<ScriptedUi::Kind> Kinds() const;
  // What the work dir holds besides its lock: the temporary files left.
  std::vector<std::string> TempFiles() const;

  ScopedCwd cwd;
  ScratchDir dir;  // the sources
  ScratchDir tmp;  // the temporary folder
  ScopedEnv tmpdir{"TMPDIR", tmp.path()};
  WorkDir workDir = CreateWorkDir();
  Settings settings;
  TrackTable table;
  Engine engine{settings.rules, table};  // scans, as the listed file's
  ScriptedUi ui;
  ConversionJob job{settings, table, workDir, ui};
};

}  // namespace velmora::test

#endif
