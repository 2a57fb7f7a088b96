#include "ui/job_ui_win32.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include "platform/utf16_win32.h"
#include "resources/resource.h"
#include "ui/app.h"
#include "ui/file_chooser.h"
#include "ui/job_texts.h"
#include "ui/main_panel.h"
#include "ui/win_helpers.h"

namespace velmora {

int WinJobUi::Box(const std::string& text, UINT type) {
  return MessageBoxW(app_.mainWindow, platform::Utf16(text).c_str(), platform::Utf16(app_.caption).c_str(), type);
}

// Results and failed passes look the same here: an information icon.
void WinJobUi::FileDone(const Outcome& outcome) {
  JobMessage message = MessageOf(outcome, app_.settings.comp, app_.texts);
  if (message.icon == JobMessage::Icon::kNone) return;
  Box(message.text, MB_OK | (message.icon == JobMessage::Icon::kError ? MB_ICONERROR : MB_ICONINFORMATION));
}

void WinJobUi::PlayerFailed(const std::string& file) {
  (void)file;
  Box(PlayerMissingText(app_.texts), MB_OK | MB_ICONERROR);
}

bool WinJobUi::AskOverwrite(const std::string& path) {
  return Box(OverwriteQuestion(path, app_.texts), MB_YESNO | MB_ICONWARNING) == IDYES;
}

// A new file name must be possible, so no OFN_FILEMUSTEXIST (an existing
// target is asked about by the job); OFN_NOCHANGEDIR keeps the directory
// the search runs in.
bool WinJobUi::ChooseSaveFile(const std::string& startPath, std::string* chosen) {
  SetupFileChooser(app_.mainWindow, &app_.chooser, startPath, IDS_FILTER_MIDI);
  app_.chooser.record.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&app_.chooser.record)) return false;
  *chosen = ChosenPath(app_.chooser);
  return true;
}

void WinJobUi::SetProgress(int position) {
  SendDlgItemMessageW(app_.panel, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void WinJobUi::ShowWaitCursor() { SetCursor(LoadCursorW(nullptr, IDC_WAIT)); }

void WinJobUi::ReportProgress(int position) { PanelReportProgress(app_, position); }

void WinJobUi::ReportTrackResult(int track, int32_t newLength, std::optional<int32_t> percent) {
  PanelReportTrackResult(app_, track, newLength, percent);
}

}  // namespace velmora
