// The program on an English display language: the panel's buttons, a menu,
// the track list, the dialogs' captions and the completion message in
// English, and the screenshots of every window for a person to look at
// (names ending in "_en").
#include "tests/win32/gui_runs.h"

#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "platform/utf16_win32.h"
#include "resources/resource.h"
#include "tests/win32/gui_checks.h"
#include "tests/win32/gui_files.h"
#include "tests/win32/gui_remote.h"
#include "tests/win32/gui_windows.h"

namespace velmora::gui {

namespace {

constexpr DWORD kDialogTimeoutMs = 10000;

// What an English user must see, written down here apart from the
// program's texts.
struct ItemLine {
  int id;
  const char* text;
};
const std::vector<ItemLine> kPanelButtons = {{IDC_CONVERT, "Convert"}, {IDC_QUIT, "Quit"}, {IDC_OPTIONS, "Options"}};
// GetMenuStringW returns the text as stored, so the & before the shortcut letter and the tab
// before the key name belong to the expected text.
const std::vector<ItemLine> kMenuItems = {{IDM_SAVE, "&Save\tF5"}, {IDM_SAVE_AS, "Save &As..."}, {IDM_EXIT, "&Quit\tAlt+F4"}};
// The values are result size, source size, percentage and saving, all long: 264 of 352 bytes reads
// "264/352 bytes = 75%, 88 bytes smaller."
constexpr char kEnglishDoneFormat[] = "The conversion is complete.\n %ld/%ld bytes = %ld%%, %ld bytes smaller.";
constexpr char kEnglishRowLabelFormat[] = "Track %3d: %s";
constexpr char kEnglishTrackCaptionFormat[] = "Settings of track %3d";

// The first name goes to a track without events, which the list is expected to leave out, so row 0
// shows kNames[1] as track 1.
const std::vector<std::string> kNames = {"Test song", "Piano", "Bass"};

// Every check box of `dialog` is as wide as its text needs: the box asks
// for no more than its width (BCM_GETIDEALSIZE, the control's own measure
// in its own font).
void CheckBoxesFit(Report& report, Session& session, const std::string& what, HWND dialog) {
  std::string clipped;
  int boxes = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // Push buttons and group boxes are of class "Button" too, so the type bits of the style pick
    // out the check boxes.
    if (ClassOf(child) != "Button" || (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) != BS_AUTOCHECKBOX) continue;
    // A width of zero asks for the ideal width, and it stays zero if the control does not answer,
    // which counts as a failure below.
    SIZE ideal = {};
    // The message carries a plain pointer, which Windows does not translate between processes, so
    // the SIZE is written to the remote memory, filled there and read back.
    session.remote().Write(0, &ideal, sizeof ideal);
    Send(child, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(session.remote().At(0)));
    session.remote().Read(0, &ideal, sizeof ideal);
    RECT client = {};
    GetClientRect(child, &client);
    ++boxes;
    if (ideal.cx <= 0 || ideal.cx > client.right) {
      clipped += "\"" + WindowText(child) + "\" " + Format("needs %ld of %ld pixels; ", ideal.cx, client.right);
    }
  }
  // Without boxes > 0, a dialog where no check box was found would pass.
  report.Check(boxes > 0 && clipped.empty(), what + ": every check box's text fits", clipped);
}

// The main menu as the program's file holds it for this display language.
void CheckMenu(Report& report, const std::string& exe) {
  // Loaded as a data file, the program's resources can be read without running its code, so this
  // check needs no session.
  HMODULE module = LoadLibraryExW(platform::Utf16(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HMENU bar = module ? LoadMenuW(module, MAKEINTRESOURCEW(IDR_MAINMENU)) : nullptr;
  if (!report.Check(bar != nullptr, "English: IDR_MAINMENU readable")) return;
  for (const ItemLine& item : kMenuItems) {
    wchar_t text[128] = {};
    // Searching by command finds items inside the popups too, and a missing one leaves the zeroed
    // buffer empty, so the comparison fails.
    GetMenuStringW(bar, item.id, text, 128, MF_BYCOMMAND);
    report.Equal("English: menu item " + std::to_string(item.id), item.text, platform::Utf8(text));
  }
  DestroyMenu(bar);
  FreeLibrary(module);
}

void CheckEnglishTrackDialog(Report& report, Session& session) {
  SetListFocus(session.remote(), session.list(), 0, true);
  // Posted, not sent: if the handler runs a modal dialog, a sent command would return only after
  // that dialog closed, too late to check it.
  PostMessageW(session.main(), WM_COMMAND, IDM_TRACK_SETTINGS, 0);
  HWND dialog = WaitForOwnedDialog(session.main(), [](HWND) { return true; }, kDialogTimeoutMs);
  if (!report.Check(dialog != nullptr, "English: track dialog opens")) return;
  report.Equal("English: track dialog caption", Format(kEnglishTrackCaptionFormat, 1), WindowText(dialog));
  report.Equal("English: track dialog's IDCANCEL", "Cancel", ItemText(dialog, IDCANCEL));
  CheckBoxesFit(report, session, "English: track dialog", dialog);
  session.Shot("track_dialog_en", dialog);
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  report.Check(WaitGone(dialog, kDialogTimeoutMs), "English: track dialog closes on Cancel");
}

void CheckEnglishOptionsSheet(Report& report, Session& session) {
  PostMessageW(session.main(), WM_COMMAND, IDM_OPTIONS, 0);
  HWND sheet = WaitForCaption(session.main(), "Options", kDialogTimeoutMs);
  if (!report.Check(sheet != nullptr, "English: options sheet opens with caption \"Options\"")) {
    session.DismissDialogs();
    return;
  }
  HWND tab = reinterpret_cast<HWND>(Send(sheet, PSM_GETTABCONTROL, 0, 0));
  report.Equal("English: page 1 tab", "Engine", TabTitle(session.remote(), tab, 0));
  report.Equal("English: page 2 tab", "Files", TabTitle(session.remote(), tab, 1));
  // CheckBoxesFit looks at direct children only, and the boxes belong to the page, a child dialog
  // of the sheet, so it gets the page's window.
  CheckBoxesFit(report, session, "English: engine page",
                reinterpret_cast<HWND>(Send(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)));
  session.Shot("options_engine_en", sheet);
  // Pages count from 0. This is sent, so the sheet has switched before the next line asks for its
  // current page.
  Send(sheet, PSM_SETCURSEL, 1, 0);
  CheckBoxesFit(report, session, "English: file page",
                reinterpret_cast<HWND>(Send(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)));
  session.Shot("options_file_en", sheet);
  PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
  report.Check(WaitGone(sheet, kDialogTimeoutMs), "English: options sheet closes on Cancel");
}

void CheckEnglishAboutBox(Report& report, Session& session) {
  PostMessageW(session.main(), WM_COMMAND, IDM_ABOUT, 0);
  HWND about = WaitForCaption(session.main(), "About Velmora Pro", kDialogTimeoutMs);
  if (!report.Check(about != nullptr, "English: About box opens with caption \"About Velmora Pro\"")) {
    session.DismissDialogs();
    return;
  }
  session.Shot("about_box_en", about);
  Send(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
  report.Check(WaitGone(about, kDialogTimeoutMs), "English: About box closes with OK");
}

}  // namespace

// Reads the menu from the program's file, then takes one session through the window, three
// dialogs, a conversion and the exit. INI file and song must be in place before Launch, and each
// dialog check relies on the one before having closed its dialog. If Prepare or Launch fails, the
// refusals at the end are not run either.
void RunEnglish(Report& report, const DriverOptions& options) {
  CheckMenu(report, options.exe);
  Session session(report, options, "english");
  const std::string song = session.File("song.mid");
  // Two rules on, so that the completion message shows a saving.
  const IniLines ini = {{"smffile", song}, {"delmulti", "0"}, {"delnoteoff", "0"}, {"comp", "1"}};
  if (!session.Prepare(MakeIni("davezid", ini))) return;
  const std::string original =
      MakeSmf(1, {{kNames[0], ""}, {kNames[1], BusyEvents(0, 60, 8)}, {kNames[2], BusyEvents(1, 36, 6)}});
  WriteBytes(song, original);
  if (!session.Launch()) return;

  for (const ItemLine& button : kPanelButtons) {
    report.Equal("English: panel button " + std::to_string(button.id), button.text,
                 ItemText(session.panel(), button.id));
  }
  report.Equal("English: tracks listed", 2, ListRowCount(session.list()));
  report.Equal("English: column 0 title", "Track name", ListColumnInfo(session.remote(), session.list(), 0).title);
  report.Equal("English: row 0", Format(kEnglishRowLabelFormat, 1, kNames[1].c_str()),
               ListText(session.remote(), session.list(), 0, 0));
  session.Shot("main_window_en", session.main());

  CheckEnglishTrackDialog(report, session);
  CheckEnglishOptionsSheet(report, session);
  CheckEnglishAboutBox(report, session);

  PostMessageW(session.main(), WM_COMMAND, IDM_SAVE, 0);
  if (report.Check(WaitForMessageBox(session.main(), 60000) != nullptr, "English: IDM_SAVE: a message comes")) {
    const long source = static_cast<long>(original.size());
    // Read only once the message is up, since the conversion replaces song.mid in place; the
    // source size therefore comes from the bytes in memory.
    const long result = static_cast<long>(ReadBytes(song).size());
    // Integer division drops the fraction: 250 of 352 bytes gives 71%.
    AnswerMessageBox(report, session, "English: IDM_SAVE",
                     Format(kEnglishDoneFormat, result, source, result * 100 / source, source - result), IDOK,
                     "message_box_en");
  }
  session.Shot("after_conversion_en", session.main());
  PostMessageW(session.main(), WM_COMMAND, IDM_EXIT, 0);
  // This session's program has to be gone before the refusals launch it again in a session of
  // their own.
  session.ExpectExit("IDM_EXIT");
  RunEnglishRefusals(report, options);
}

}  // namespace velmora::gui
