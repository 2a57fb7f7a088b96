// What the conversion job needs of a front end while it runs: the GUI
// implements it with message boxes and the main panel, the command line with
// the terminal, tests with a script. The job hands over outcomes and paths;
// the texts are the front end's.
#ifndef VELMORA_JOB_JOB_UI_H
#define VELMORA_JOB_JOB_UI_H

#include <string>

#include "engine/engine.h"
#include "job/outcome.h"

namespace velmora {

class JobUi : public EngineReport {
 public:
  // A file's conversion begins.
  virtual void FileStarted(const std::string& source) { (void)source; }
  // The file at `path` is there: may it be replaced? True for yes.
  virtual bool AskOverwrite(const std::string& path) = 0;
  // The save dialog starting at `startPath`; false when cancelled.
  virtual bool ChooseSaveFile(const std::string& startPath, std::string* chosen) = 0;
  virtual void ShowWaitCursor() = 0;
  // The result is checked and is about to be placed: the last moment at
  // which a front end may stop the conversion (by an exception) and find
  // the source as it was.
  virtual void BeforePlacing() {}
  // A file's conversion ended (converted, failed, or skipped by the user);
  // the progress bar still stands where the passes left it.
  virtual void FileDone(const Outcome& outcome) = 0;
  virtual void SetProgress(int position) = 0;
  // The player did not start for `file`.
  virtual void PlayerFailed(const std::string& file) = 0;
};

}  // namespace velmora

#endif
