// The main window: start-up and shutdown, the one window procedure where
// every command ends, drag and drop, help, web pages and the About box.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cwchar>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/utf16_win32.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "ui/app.h"
#include "ui/file_chooser.h"
#include "ui/main_panel.h"
#include "ui/options_sheet.h"
#include "ui/track_dialog.h"
#include "ui/ui_language.h"
#include "ui/win_helpers.h"

#ifndef VELMORA_WEB_BASE
#error "VELMORA_WEB_BASE (the web site's base address, ending in \"/\") comes from the build"
#endif

namespace velmora {

namespace {

// There is no sizing frame and no maximize box, so the user cannot undo the size that
// FitWindowToPanel sets. WS_VISIBLE is absent because Run shows the window itself. WS_CLIPCHILDREN
// keeps the window from painting over the panel.
constexpr DWORD kWindowStyle = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Used only until the panel exists, as its size decides the final one.
constexpr int kProvisionalWidth = 486;
constexpr int kProvisionalHeight = 400;
constexpr int32_t kResetPosition = 3000;  // a saved (3000, 3000) opens at (0, 0)

// Null for messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO; MainWindowProc
// leaves those to DefWindowProcW.
App* AppOf(HWND window) { return reinterpret_cast<App*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK: EndDialog(dialog, 1); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

void OpenSourceFile(App& app) {
  SetupFileChooser(app.mainWindow, &app.chooser, app.settings.smffile, IDS_FILTER_MIDI);
  app.chooser.record.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // A cancelled dialog and a failed one both give zero, and the loaded file then stays as it is.
  if (!GetOpenFileNameW(&app.chooser.record)) return;
  // A path longer than smffile's field is refused rather than cut.
  if (std::wcslen(app.chooser.fileName) > kFieldMax) return;
  LoadSourceFile(app, ChosenPath(app.chooser));
}

void OnDropFiles(App& app, HDROP drop) {
  // Only the first file counts; one whose path does not fit smffile is ignored.
  wchar_t path[kFieldMax + 1];
  // With a null buffer the call gives the length without the terminator, hence the extra element
  // in the array. A path of exactly kFieldMax units is still taken.
  UINT length = DragQueryFileW(drop, 0, nullptr, 0);
  if (length > 0 && length <= kFieldMax && DragQueryFileW(drop, 0, path, kFieldMax + 1) == length) {
    const std::string file = platform::Utf8(path, length);
    if (lstrcmpiW(platform::Utf16(ExtensionOf(file)).c_str(), L"" TEXT_MIDI_EXTENSION) == 0) LoadSourceFile(app, file);
  }
  // Frees the memory that the shell allocated for the drop. It has to run for ignored files too,
  // so the code above must not return early.
  DragFinish(drop);
}

// The convert commands: every file the file field matches, in place or to
// the fixed output file, or each to a file chosen in the save dialog.
void ConvertFileField(App& app, bool chooseEach) {
  // The text in the field decides what is converted, even if it was typed after the last load. It
  // also becomes the smffile that the preview plays next.
  app.settings.smffile = GetDlgItemString(app.panel, IDC_FILE_FIELD);
  app.job.ConvertMatchingFiles(app.settings.smffile,
                               chooseEach ? Destination::kChosenFile : app.settings.destination);
}

void OpenWithShell(const App& app, const std::string& file, const std::string& directory) {
  // Held in a variable so that the pointer lasts through the call. An empty directory is passed as
  // null, which leaves the current directory in force.
  const std::wstring dir = platform::Utf16(directory);
  ShellExecuteW(app.mainWindow, L"" TEXT_SHELL_OPEN, platform::Utf16(file).c_str(), nullptr,
                dir.empty() ? nullptr : dir.c_str(), SW_SHOW);
}

void OnCommand(App& app, unsigned id) {
  switch (id) {
    case IDM_OPEN: OpenSourceFile(app); break;
    // WM_CLOSE goes to DefWindowProcW, which destroys the window; the WM_DESTROY that follows runs
    // Shutdown. The close box takes the same way.
    case IDM_EXIT: SendMessageW(app.mainWindow, WM_CLOSE, 0, 0); break;
    case IDM_SAVE:
    case IDM_SAVE_AS: ConvertFileField(app, id == IDM_SAVE_AS); break;
    case IDM_OPTIONS: ShowOptionsSheet(app.instance, app.mainWindow, app.settings); break;
    case IDM_TRACK_SETTINGS: ShowTrackDialog(app.instance, app.mainWindow, app.trackList, app.table, app.texts); break;
    case IDM_HOME_PAGE: OpenWithShell(app, VELMORA_WEB_BASE, ""); break;
    case IDM_UPDATE_PAGE: OpenWithShell(app, VELMORA_WEB_BASE TEXT_UPDATE_PAGE, ""); break;
    case IDM_HELP_CONTENTS: OpenWithShell(app, TEXT_HELP_FILE, app.programDir); break;
    case IDM_ABOUT:
      DialogBoxParamW(app.instance, MAKEINTRESOURCEW(IDD_ABOUT), app.mainWindow, AboutProc, 0);
      break;
    default: break;
  }
}

// Runs at WM_DESTROY, when the child windows still exist, so the file field can be read. The
// position and the field must be in the settings before SaveSettings, and the panel may be
// destroyed only after the field was read.
void Shutdown(App& app) {
  DragAcceptFiles(app.mainWindow, FALSE);
  RECT rect;
  GetWindowRect(app.mainWindow, &rect);
  app.settings.xpos = rect.left;
  app.settings.ypos = rect.top;
  app.settings.smffile = GetDlgItemString(app.panel, IDC_FILE_FIELD);
  SaveSettings(app.settings, app.iniPath);
  RemoveWorkDir(app.workDir);
  DestroyWindow(app.panel);
  PostQuitMessage(0);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The App comes in through CreateWindowExW's last argument. The window handle is stored here,
  // and not from that call's return value, so that handlers running during the creation can
  // already use it; Run tests the same field. The message then goes on to DefWindowProcW, whose
  // nonzero answer lets the creation continue.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    reinterpret_cast<App*>(create->lpCreateParams)->mainWindow = window;
  }
  App* app = AppOf(window);
  if (!app) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      DragAcceptFiles(window, TRUE);
      return 0;
    case WM_DROPFILES:
      OnDropFiles(*app, reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_KEYDOWN:
      // The keys send the same commands as the menu, so there is one place to change what a
      // command does.
      if (wParam == VK_F1) SendMessageW(window, WM_COMMAND, IDM_HELP_CONTENTS, 0);
      if (wParam == VK_F5) SendMessageW(window, WM_COMMAND, IDM_SAVE, 0);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 arrives here as F4; every system key-down stops here.
      if (wParam == VK_F4) SendMessageW(window, WM_COMMAND, IDM_EXIT, 0);
      return 0;
    case WM_COMMAND:
      OnCommand(*app, LOWORD(wParam));
      return 0;
    case WM_DESTROY:
      Shutdown(*app);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool RegisterMainClass(const App& app, const std::wstring& className) {
  WNDCLASSW windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = app.instance;
  windowClass.hIcon = LoadIconW(app.instance, MAKEINTRESOURCEW(IDI_VELMORA));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A class takes a system colour as its index plus one, since an index of 0 would otherwise look
  // like no brush at all.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  // The menu belongs to the class, so CreateWindowExW is given none and the window still gets it.
  windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_MAINMENU);
  windowClass.lpszClassName = className.c_str();
  return RegisterClassW(&windowClass) != 0;
}

std::string ProgramDirectory() {
  wchar_t path[MAX_PATH];
  // A path that does not fit is cut and reported with length MAX_PATH. The length passed on is
  // then 0, so a cut path is never used; a failed call gives 0 as well.
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return platform::DirectoryOf(platform::Utf8(path, length < MAX_PATH ? length : 0));
}

// The panel fills the client area exactly (the menu bar taken as one line).
void FitWindowToPanel(const App& app) {
  RECT rect;
  GetWindowRect(app.panel, &rect);
  // Takes the panel's rectangle as the wanted client area and grows it by the frame, the caption
  // and the menu. Only width and height are used afterwards, so where the panel was on the screen
  // does not matter.
  AdjustWindowRect(&rect, WS_CAPTION, TRUE);
  MoveWindow(app.mainWindow, app.settings.xpos, app.settings.ypos, rect.right - rect.left,
             rect.bottom - rect.top, TRUE);
}

// The order matters. The title comes first because it is also the class name, the window's
// position must be loaded before the window is created, and the text column must be known before
// the panel builds its list columns.
int Run(App& app) {
  app.texts = ShownColumn(app.instance);
  app.title = LoadStringText(app.instance, IDS_TITLE);
  app.caption = LoadStringText(app.instance, IDS_CAPTION);
  const std::wstring title = platform::Utf16(app.title);
  if (!RegisterMainClass(app, title)) return 0;
  app.programDir = ProgramDirectory();
  app.iniPath = MakeIniPath(app.programDir);
  app.workDir = CreateWorkDir();
  LoadWindowSettings(app.settings, app.iniPath);
  // Both values must match: a saved (3000, 10) is used as it is.
  if (app.settings.xpos == kResetPosition && app.settings.ypos == kResetPosition) {
    app.settings.xpos = 0;
    app.settings.ypos = 0;
  }
  CreateWindowExW(WS_EX_ACCEPTFILES, title.c_str(), title.c_str(), kWindowStyle, app.settings.xpos,
                  app.settings.ypos, kProvisionalWidth, kProvisionalHeight, nullptr, nullptr,
                  app.instance, &app);
  // The work directory is otherwise removed by Shutdown, which needs a window's WM_DESTROY, so
  // this way out removes it itself.
  if (!app.mainWindow) {
    RemoveWorkDir(app.workDir);
    return 0;
  }
  ShowWindow(app.mainWindow, SW_SHOW);
  UpdateWindow(app.mainWindow);
  // With the manifest's common controls 6, Windows registers the list view
  // and progress bar classes only on request, so ask before the panel
  // needs them.
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  CreateMainPanel(app);
  FitWindowToPanel(app);
  LoadRemainingSettings(app.settings, app.iniPath);
  InitCommonControls();
  LoadSourceFile(app, app.settings.smffile);

  MSG message;
  // WM_QUIT gives 0 and an error gives -1; the comparison ends the loop on both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace

}  // namespace velmora

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The App outlives Run, so the plain pointers in the windows' user data stay valid for as long
  // as messages are handled.
  auto app = std::make_unique<velmora::App>();
  app->instance = instance;
  return velmora::Run(*app);
}
