// What the conversion job needs of a front end: the GUI implements it with
// message boxes and the main panel, the command line with the terminal,
// tests with a script.
#ifndef VELMORA_JOB_JOB_UI_H
#define VELMORA_JOB_JOB_UI_H

#include <string>

#include "engine/engine.h"

namespace velmora {

class JobUi : public EngineReport {
 public:
  // The source cannot be found, the player did not start (an error icon).
  virtual void ShowError(const std::string& text) = 0;
  // Results and failed passes (an information icon); `failure` tells the two
  // apart for front ends that show them differently.
  virtual void ShowInfo(const std::string& text, bool failure) = 0;
  // The overwrite question (Yes/No, a warning icon); true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // The save dialog starting at `startPath`; false when cancelled.
  virtual bool ChooseSaveFile(const std::string& startPath, std::string* chosen) = 0;
  virtual void SetProgress(int position) = 0;
  virtual void ShowWaitCursor() = 0;
  // The text of the file field.
  virtual std::string ReadFileField() = 0;
  // A file's conversion begins; for front ends that keep a report.
  virtual void FileStarted(const std::string& source) { (void)source; }
  // The result would lose or invent notes, or no reader would take it
  // (`what` says which tracks and notes); it is placed only when `placed`.
  // The job tells every front end as it tells a file it cannot convert; this
  // is for those that can say more.
  virtual void NotesLost(const std::string& source, const std::string& what, bool placed) {
    (void)source, (void)what, (void)placed;
  }
  // A file was converted and placed; for front ends that keep a report.
  virtual void FileConverted(const std::string& source, const std::string& output,
                             long long sourceSize, long long newSize) {
    (void)source, (void)output, (void)sourceSize, (void)newSize;
  }
};

}  // namespace velmora

#endif
