// The conversion job's front end in the Windows program: message boxes owned
// by the main window, the save dialog, the wait cursor and the main panel.
#ifndef VELMORA_UI_JOB_UI_WIN32_H
#define VELMORA_UI_JOB_UI_WIN32_H

#include <windows.h>

#include <string>

#include "job/job_ui.h"

namespace velmora {

struct App;

class WinJobUi : public JobUi {
 public:
  explicit WinJobUi(App& app) : app_(app) {}

  bool AskOverwrite(const std::string& path) override;
  bool ChooseSaveFile(const std::string& startPath, std::string* chosen) override;
  void ShowWaitCursor() override;
  void FileDone(const Outcome& outcome) override;
  void SetProgress(int position) override;
  void PlayerFailed(const std::string& file) override;
  void ReportProgress(int position) override;
  void ReportTrackResult(int track, int32_t newLength, std::optional<int32_t> percent) override;

 private:
  int Box(const std::string& text, UINT type);

  App& app_;
};

}  // namespace velmora

#endif
