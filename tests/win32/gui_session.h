// One run of the real program: a scratch folder with a copy of velmora.exe
// and (optionally) a prepared davezid.ini, the started process, its main
// window, panel and track list, its WorkDir, and the end of the run.
#ifndef VELMORA_TESTS_WIN32_GUI_SESSION_H
#define VELMORA_TESTS_WIN32_GUI_SESSION_H

#include <windows.h>

#include <memory>
#include <string>

#include "tests/win32/gui_remote.h"
#include "tests/win32/gui_report.h"

namespace velmora::gui {

struct DriverOptions {
  std::string exe;       // the built velmora.exe (Windows path)
  std::string root;      // scratch folders are made below it
  std::string shotDir;   // empty: no screenshots; else where the flag files appear
  std::string urlLog;    // the file the web-address stub writes to (Windows path)
};

class Session {
 public:
  Session(Report& report, const DriverOptions& options, const std::string& name);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Makes the folder, copies the program, writes `ini` as davezid.ini
  // unless it is empty.
  bool Prepare(const std::string& ini);
  // Starts the program from the folder and waits for its window.
  bool Launch();
  // Waits for the process to end after a close request; checks its exit
  // code and that its WorkDir is gone.
  void ExpectExit(const std::string& how);

  std::string File(const std::string& name) const { return dir_ + "\\" + name; }
  const std::string& dir() const { return dir_; }
  std::string IniPath() const { return File("davezid.ini"); }
  const std::string& workDir() const { return workDir_; }
  // The temporary folder the program makes its work dir in, no backslash at the end.
  const std::string& tempDir() const { return tempDir_; }
  HANDLE process() const { return process_.hProcess; }
  HWND main() const { return main_; }
  HWND panel() const { return panel_; }
  HWND list() const { return list_; }
  RemoteBuffer& remote() { return *remote_; }

  // Prints "SHOT name x y w h" for the window's rectangle and waits for the
  // stage script's flag file name.done; nothing without a shot folder.
  void Shot(const std::string& name, HWND window);
  // Closes whatever dialog the program still shows (after a failed check).
  void DismissDialogs();

 private:
  Report& report_;
  const DriverOptions& options_;
  std::string name_;
  std::string dir_;
  std::string tempDir_;
  std::string workDir_;
  PROCESS_INFORMATION process_ = {};
  bool ended_ = false;
  HWND main_ = nullptr;
  HWND panel_ = nullptr;
  HWND list_ = nullptr;
  std::unique_ptr<RemoteBuffer> remote_;
};

// The window title and class name of the main window (string 8).
extern const char kTitle[];

}  // namespace velmora::gui

#endif
