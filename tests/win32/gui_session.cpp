/*
 * Runs a copy of the program in a folder of its own and drives it from outside through its window
 * handles. Prepare must come before Launch, which starts the copy and fills in the handles and
 * work dir name that later calls use. The caller then closes the program in its own way and calls
 * ExpectExit, which notes the end; a process without that note is terminated by the destructor.
 */
#include "tests/win32/gui_session.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "resources/resource.h"
#include "tests/win32/gui_files.h"
#include "tests/win32/gui_windows.h"

namespace velmora::gui {

const char kTitle[] = "Velmora Pro v1.10";

namespace {

constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kExitTimeoutMs = 20000;
constexpr DWORD kShotTimeoutMs = 30000;

std::string TempFolder() {
  char path[MAX_PATH] = {};
  DWORD length = GetTempPathA(sizeof path, path);
  std::string folder(path, length < sizeof path ? length : 0);
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

struct MainSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindMainOf(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<MainSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && ClassOf(window) == kTitle) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

Session::Session(Report& report, const DriverOptions& options, const std::string& name)
    : report_(report), options_(options), name_(name), dir_(options.root + "\\" + name),
      tempDir_(TempFolder()) {
  report_.Note("run " + name);
}

Session::~Session() {
  if (process_.hProcess) {
    if (!ended_) {
      DismissDialogs();
      TerminateProcess(process_.hProcess, 1);
      // TerminateProcess may return before the process is gone, and Windows does not delete a
      // program file that is still running, so a later RemoveTree of this folder depends on the
      // wait.
      WaitForSingleObject(process_.hProcess, kExitTimeoutMs);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
}

bool Session::Prepare(const std::string& ini) {
  RemoveTree(dir_);
  // The root may exist already, so this result is not checked; if the root cannot be made, the
  // next call fails and is reported.
  CreateDirectoryA(options_.root.c_str(), nullptr);
  if (!report_.Check(CreateDirectoryA(dir_.c_str(), nullptr) != 0, name_ + ": scratch folder " + dir_)) {
    return false;
  }
  const std::string exe = File("velmora.exe");
  if (!report_.Check(CopyFileA(options_.exe.c_str(), exe.c_str(), FALSE) != 0,
                     name_ + ": copy of " + options_.exe)) {
    return false;
  }
  if (!ini.empty()) WriteBytes(IniPath(), ini);
  return true;
}

bool Session::Launch() {
  const std::string exe = File("velmora.exe");
  // Listed before the start, so that the work dir the program makes can be told from those already
  // there.
  const std::vector<std::string> before = List(tempDir_, "velmtmp*");
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  std::string commandLine = "\"" + exe + "\"";
  if (!report_.Check(CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                                    nullptr, dir_.c_str(), &startup, &process_) != 0,
                     name_ + ": program started")) {
    return false;
  }
  main_ = WaitFor(
      [&]() -> HWND {
        MainSearch search{process_.dwProcessId, nullptr};
        EnumWindows(FindMainOf, reinterpret_cast<LPARAM>(&search));
        return search.found && IsWindowVisible(search.found) ? search.found : nullptr;
      },
      kStartTimeoutMs);
  if (!report_.Check(main_ != nullptr, name_ + ": main window of class \"" + std::string(kTitle) + "\" appears")) {
    return false;
  }
  report_.Check(FindWindowA(kTitle, kTitle) == main_, name_ + ": FindWindowA(title, title) finds it");
  panel_ = WaitFor([&] { return FindWindowExA(main_, nullptr, "#32770", nullptr); }, kStartTimeoutMs);
  if (!report_.Check(panel_ != nullptr, name_ + ": main panel (a dialog child) exists")) return false;
  // The panel's controls and the list's columns come with its WM_INITDIALOG.
  list_ = WaitFor([&] { return GetDlgItem(panel_, IDC_TRACK_LIST); }, kStartTimeoutMs);
  WaitUntil(
      [&] {
        HWND header = reinterpret_cast<HWND>(Send(list_, LVM_GETHEADER, 0, 0));
        return header && Send(header, HDM_GETITEMCOUNT, 0, 0) > 0;
      },
      kStartTimeoutMs);
  // Start-up ends with the scan of smffile, just before the message loop;
  // a message sent meanwhile may be answered early from inside a call that
  // talks to another process, hence two rounds.
  for (int round = 0; round < 2; ++round) {
    Sleep(300);
    Settle(main_);
  }
  report_.Check(Settle(main_), name_ + ": program answers messages");
  remote_ = std::make_unique<RemoteBuffer>(process_.hProcess);
  report_.Check(remote_->valid(), name_ + ": memory in the program for list view messages");

  std::vector<std::string> created;
  // With velmtmp3 there before, and velmtmp3 and velmtmp4 now, created holds velmtmp4 alone. With
  // none or several new ones workDir_ stays empty, and ExpectExit then leaves out its check of the
  // removal.
  for (const std::string& entry : List(tempDir_, "velmtmp*")) {
    if (std::find(before.begin(), before.end(), entry) == before.end()) created.push_back(entry);
  }
  if (report_.Equal(name_ + ": one new WorkDir velmtmp* in " + tempDir_, 1,
                    static_cast<long long>(created.size()))) {
    workDir_ = tempDir_ + "\\" + created[0];
  }
  return true;
}

// Sends no close request itself. On a timeout ended_ stays false, which leaves the process to the
// destructor.
void Session::ExpectExit(const std::string& how) {
  const bool ended = WaitForSingleObject(process_.hProcess, kExitTimeoutMs) == WAIT_OBJECT_0;
  if (!report_.Check(ended, name_ + ": program ends after " + how)) return;
  ended_ = true;
  // Starts as 1 so that a failed query is not taken for the expected exit code 0.
  DWORD code = 1;
  GetExitCodeProcess(process_.hProcess, &code);
  report_.Equal(name_ + ": exit code after " + how, 0, static_cast<long long>(code));
  if (!workDir_.empty()) {
    report_.Check(!Exists(workDir_), name_ + ": WorkDir " + workDir_ + " removed at shutdown");
  }
}

void Session::Shot(const std::string& name, HWND window) {
  if (options_.shotDir.empty() || !window) return;
  Settle(main_);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(500);  // let the program and the X server finish painting
  RECT rect = {};
  GetWindowRect(window, &rect);
  const std::string flag = options_.shotDir + "\\" + name + ".done";
  // A flag left from an earlier shot of this name would end the wait below before the new picture
  // is taken.
  DeleteFileA(flag.c_str());
  std::printf("SHOT %s %ld %ld %ld %ld\n", name.c_str(), rect.left, rect.top, rect.right - rect.left,
              rect.bottom - rect.top);
  // Without the flush the line could stay in the buffer of a piped stdout until the wait below
  // runs out.
  std::fflush(stdout);
  report_.Check(WaitUntil([&] { return Exists(flag); }, kShotTimeoutMs), "screenshot " + name + " taken");
}

void Session::DismissDialogs() {
  // Closing one dialog may bring up the next, hence several rounds of at most about two seconds'
  // waiting each. The answer is posted, not sent, so that a dialog opened while it is handled
  // cannot block this loop.
  for (int round = 0; round < 5; ++round) {
    std::vector<HWND> dialogs = OwnedDialogs(main_);
    if (dialogs.empty()) return;
    for (HWND dialog : dialogs) {
      const int answer = GetDlgItem(dialog, IDNO) ? IDNO : IDCANCEL;
      PostMessageA(dialog, WM_COMMAND, answer, 0);
    }
    WaitUntil([&] { return OwnedDialogs(main_).empty(); }, 2000);
  }
}

}  // namespace velmora::gui
