// Checks shared by the runs of the GUI driver.
#ifndef VELMORA_TESTS_WIN32_GUI_CHECKS_H
#define VELMORA_TESTS_WIN32_GUI_CHECKS_H

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/win32/gui_expect.h"
#include "tests/win32/gui_files.h"
#include "tests/win32/gui_report.h"
#include "tests/win32/gui_session.h"

namespace velmora::gui {

std::string Format(const char* format, ...);

// The string table and the three menus, read from the program's file.
void CheckResources(Report& report, const std::string& exe);
// The main window: class, title, styles, position, client area = panel.
void CheckMainWindow(Report& report, Session& session, int x, int y);
// Panel texts, layout and the list's four columns.
void CheckPanel(Report& report, Session& session, DialogScale* scale);
void CheckFields(Report& report, Session& session, const std::string& what,
                 const std::string& fileField, const std::string& title);

// One row per track from `firstTrack` on, "トラック %3d ：name" and "%8d"
// of the declared length; the two result columns as `after` gives them
// (empty when `after` is empty).
void CheckRows(Report& report, Session& session, const std::string& what,
               const std::vector<std::string>& names, int firstTrack, const std::string& before,
               const std::string& after);

// Reads the message box owned by the main window, checks caption, text and
// buttons, then presses `answer`. Returns false when no box came.
bool AnswerMessageBox(Report& report, Session& session, const std::string& what,
                      const std::string& text, int answer, const char* shot = nullptr);
// After a command: no dialog of the program is left open.
void ExpectNoDialog(Report& report, Session& session, const std::string& what);

// The completion message for a file converted from `before` to `after`.
std::string DoneText(const std::string& before, const std::string& after);

// The INI file the program wrote: the prescribed 18 keys in order, each
// with its expected value (from `expected`, key by key).
void CheckIni(Report& report, const std::string& what, const std::string& path,
              const IniLines& expected);

// The states of the options sheet's boxes as the Settings give them.
struct SheetState {
  std::vector<std::pair<int, bool>> engineChecks;  // id, checked
  bool fixedOutput;
  bool playAfter;
  bool comp;
  std::string newmiddir;
  std::string playerfile;
};
// Opens the sheet with IDM_OPTIONS, checks both pages, toggles a box and
// cancels.
void CheckOptionsSheet(Report& report, Session& session, const std::string& what,
                       const SheetState& state, const DialogScale& scale, bool shots);

// Opens the track dialog for the focused row `row` (IDM_TRACK_SETTINGS),
// checks caption and boxes, cancels.
void CheckTrackDialog(Report& report, Session& session, const std::string& what, int row,
                      int track, const std::vector<std::pair<int, bool>>& checks,
                      const DialogScale& scale, bool shots);

}  // namespace velmora::gui

#endif
