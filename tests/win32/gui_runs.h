// The runs of the GUI driver; each starts the program once and ends it in
// its own way (IDM_EXIT, SC_CLOSE, the panel's IDC_QUIT, Alt+F4).
#ifndef VELMORA_TESTS_WIN32_GUI_RUNS_H
#define VELMORA_TESTS_WIN32_GUI_RUNS_H

#include "tests/win32/gui_report.h"
#include "tests/win32/gui_session.h"

namespace velmora::gui {

// A format 1 file: list, dialogs, options sheet, About box, conversions,
// prompts, a file that is no SMF, Save As, web pages; ends with IDM_EXIT.
void RunConversions(Report& report, const DriverOptions& options);
// No INI file: defaults, drops; ends with SC_CLOSE.
void RunFirstStart(Report& report, const DriverOptions& options);
// Saved position (3000, 3000): opens at (0, 0); ends with the panel's 終了.
void RunResetPosition(Report& report, const DriverOptions& options);
// Saved position (3000, 100): used as it is; the work dirs other runs left
// in the temporary folder; ends with Alt+F4.
void RunKeepPosition(Report& report, const DriverOptions& options);
// Names code page 932 cannot hold (gui_names.cpp); ends with IDM_EXIT,
// twice.
void RunNames(Report& report, const DriverOptions& options);
// On an English display language (gui_english.cpp): English texts and the
// English screenshots, then the refusals in English; ends with IDM_EXIT.
// Runs only when named.
void RunEnglish(Report& report, const DriverOptions& options);
// Files left as they are, each with its message (gui_refusals.cpp): a path
// too long, a folder, a file that cannot be read, a result not smaller;
// ends with IDM_EXIT. In Japanese, and in English for RunEnglish.
void RunRefusals(Report& report, const DriverOptions& options);
void RunEnglishRefusals(Report& report, const DriverOptions& options);

}  // namespace velmora::gui

#endif
