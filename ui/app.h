// The Windows program's state for its run: one instance, owned by WinMain.
// The main window and the panel find it through GWLP_USERDATA.
#ifndef VELMORA_UI_APP_H
#define VELMORA_UI_APP_H

#include <windows.h>

#include <string>

#include "engine/engine.h"
#include "engine/track_table.h"
#include "job/conversion_job.h"
#include "job/work_dir.h"
#include "resources/texts.h"
#include "settings/settings.h"
#include "ui/file_chooser.h"
#include "ui/job_ui_win32.h"

namespace velmora {

struct App {
  HINSTANCE instance = nullptr;
  HWND mainWindow = nullptr;  // owner of every message box and modal dialog
  HWND panel = nullptr;       // IDD_PANEL
  HWND trackList = nullptr;   // the panel's IDC_TRACK_LIST
  std::string title;          // IDS_TITLE; also the window class name
  std::string caption;        // IDS_CAPTION; caption of every message box
  TextColumn texts = kJapaneseColumn;  // the language of the resources Windows picked
  std::string programDir;     // drive and directory of the exe, with a backslash
  std::string iniPath;
  Settings settings;
  TrackTable table;
  Engine engine{settings.rules, table};  // the scans of the listed file
  WorkDir workDir;
  WinJobUi jobUi{*this};
  ConversionJob job{settings, table, workDir, jobUi};
  FileChooser chooser = {};   // the main window's: open command and save dialog
};

}  // namespace velmora

#endif
