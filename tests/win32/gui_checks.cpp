/*
 * Compares what the running program shows and writes with the tables of expected values, driving
 * it from outside through window messages. Results go into the Report and the run continues after
 * a failure; a function returns early when the window or module it needs is absent. Commands that
 * open a dialog are posted, then the dialog is awaited, read and closed, because one left open
 * would disturb the checks that follow. CheckPanel measures the pixel scale of dialog units, which
 * the layout checks of the other dialogs take as input.
 */
#include "tests/win32/gui_checks.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/utf16_win32.h"
#include "tests/win32/gui_remote.h"
#include "tests/win32/gui_windows.h"

namespace velmora::gui {

namespace {

// The longer limit is for message boxes, which may come up only when a conversion has ended.
constexpr DWORD kDialogTimeoutMs = 10000;
constexpr DWORD kConversionTimeoutMs = 60000;

// The comma depends on the text gathered so far, so an empty first part leaves no trace: "" and
// "a" give "a".
std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ",") + part;
  return out;
}

// The menu as lines: popups of the bar at depth 0, their items at depth 1.
std::vector<std::string> MenuLines(HMENU menu, int depth) {
  std::vector<std::string> lines;
  // GetMenuItemCount gives -1 for a menu it cannot read; the loop then does not run and the result
  // is empty.
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t wide[256] = {};
    GetMenuStringW(menu, i, wide, 256, MF_BYPOSITION);
    const std::string text = platform::Utf8(wide);
    const UINT state = GetMenuState(menu, i, MF_BYPOSITION);
    HMENU sub = GetSubMenu(menu, i);
    // The submenu test must come before the separator test. For a popup, GetMenuState puts the
    // item count in the high byte, so a popup with 8 items returns 0x800, which is the value of
    // MF_SEPARATOR.
    if (sub) {
      lines.push_back(std::to_string(depth) + " popup \"" + Printable(text) + "\"");
      for (const std::string& line : MenuLines(sub, depth + 1)) lines.push_back(line);
    } else if (state & MF_SEPARATOR) {
      lines.push_back(std::to_string(depth) + " separator");
    } else {
      lines.push_back(std::to_string(depth) + " " + std::to_string(GetMenuItemID(menu, i)) + " \"" +
                      Printable(text) + "\"");
    }
  }
  return lines;
}

// Builds the same text form as MenuLines, so a change of format has to be made in both. A null
// text means a separator, and a text at depth 0 means a popup. Deeper texts count as plain items
// with an id, so the table cannot describe a nested popup.
std::vector<std::string> ExpectedLines(const std::vector<MenuLine>& menu) {
  std::vector<std::string> lines;
  for (const MenuLine& line : menu) {
    const std::string depth = std::to_string(line.depth);
    if (!line.text) {
      lines.push_back(depth + " separator");
    } else if (line.depth == 0) {
      lines.push_back(depth + " popup \"" + Printable(line.text) + "\"");
    } else {
      lines.push_back(depth + " " + std::to_string(line.id) + " \"" + Printable(line.text) + "\"");
    }
  }
  return lines;
}

void CheckMenuLines(Report& report, const std::string& what, HMENU menu,
                    const std::vector<MenuLine>& expected) {
  if (!report.Check(menu != nullptr, what + " exists")) return;
  const std::vector<std::string> want = ExpectedLines(expected);
  const std::vector<std::string> got = MenuLines(menu, 0);
  const size_t count = want.size() > got.size() ? want.size() : got.size();
  for (size_t i = 0; i < count; ++i) {
    report.Equal(what + " line " + std::to_string(i + 1), i < want.size() ? want[i] : "<none>",
                 i < got.size() ? got[i] : "<none>");
  }
}

std::vector<std::string> KeysOf(const IniLines& lines) {
  std::vector<std::string> keys;
  for (const auto& line : lines) keys.push_back(line.first);
  return keys;
}

}  // namespace

// The result is cut at 2047 characters. Arguments pass through unchecked varargs: strings need
// c_str(), and LONG values need a long format such as %ld.
std::string Format(const char* format, ...) {
  char text[2048];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

void CheckResources(Report& report, const std::string& exe) {
  // Loading as a data file gives access to the resources without running the program's code.
  HMODULE module = LoadLibraryExW(platform::Utf16(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!report.Check(module != nullptr, "resources of " + exe + " readable")) return;
  for (const StringLine& line : kStrings) {
    // The buffer starts empty, so an id that is not in the string table compares as an empty text.
    wchar_t text[512] = {};
    LoadStringW(module, line.id, text, 512);
    report.Equal("string " + std::to_string(line.id), line.text, platform::Utf8(text));
  }
  HMENU bar = LoadMenuA(module, MAKEINTRESOURCEA(IDR_MAINMENU));
  CheckMenuLines(report, "IDR_MAINMENU (resource)", bar, kMainMenu);
  HMENU panelMenu = LoadMenuA(module, RES_PANEL_MENU);
  CheckMenuLines(report, "menu ID_POPUP", panelMenu, kPanelMenu);
  HMENU trackMenu = LoadMenuA(module, RES_TRACK_MENU);
  CheckMenuLines(report, "menu IDR_MENU2", trackMenu, kTrackMenu);
  // A menu that is not attached to a window is not freed by the system, so each one loaded here is
  // destroyed. The icon below comes from LoadIcon, which hands out a shared handle that needs no
  // such call.
  for (HMENU menu : {bar, panelMenu, trackMenu}) {
    if (menu) DestroyMenu(menu);
  }
  report.Check(LoadIconA(module, MAKEINTRESOURCEA(IDI_VELMORA)) != nullptr, "IDI_VELMORA exists");
  FreeLibrary(module);
}

void CheckMainWindow(Report& report, Session& session, int x, int y) {
  HWND main = session.main();
  report.Equal("window title", kTitle, WindowText(main));
  report.Equal("window class", kTitle, ClassOf(main));
  const LONG style = GetWindowLongA(main, GWL_STYLE);
  const LONG exStyle = GetWindowLongA(main, GWL_EXSTYLE);
  // Compared with the whole mask because each style must be present; WS_CAPTION alone consists of
  // two bits, and a nonzero test would accept a part of them.
  report.Check((style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN)) ==
                   (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN),
               "window has caption, system menu, minimize box", Format("style %08lX", style));
  report.Check((style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) == 0,
               "window has no sizing border and no maximize box", Format("style %08lX", style));
  report.Check((exStyle & WS_EX_ACCEPTFILES) != 0, "window accepts dropped files",
               Format("extended style %08lX", exStyle));
  RECT window = {};
  GetWindowRect(main, &window);
  report.Equal("window left edge", x, window.left);
  report.Equal("window top edge", y, window.top);

  RECT client = {};
  GetClientRect(main, &client);
  RECT panel = {};
  GetWindowRect(session.panel(), &panel);
  // GetWindowRect gives screen coordinates, while GetClientRect starts at 0,0. The client origin
  // is therefore converted before the positions are compared, and the sizes are compared as
  // differences: a panel from 103 to 503 is 400 wide and needs a client.right of 400.
  POINT origin = {0, 0};
  ClientToScreen(main, &origin);
  report.Check(panel.left == origin.x && panel.top == origin.y, "panel at the client origin",
               Format("panel %ld,%ld, client origin %ld,%ld", panel.left, panel.top, origin.x, origin.y));
  report.Check(client.right == panel.right - panel.left && client.bottom == panel.bottom - panel.top,
               "client area is exactly the panel",
               Format("client %ldx%ld, panel %ldx%ld", client.right, client.bottom,
                      panel.right - panel.left, panel.bottom - panel.top));

  HMENU bar = GetMenu(main);
  report.Check(bar != nullptr, "window has a menu bar");
  // Wine keeps a menu in the memory of the process that made it, so another
  // process can read a live menu only on Windows; the resource check covers
  // the texts there.
  if (bar && GetMenuItemCount(bar) >= 0) {
    CheckMenuLines(report, "menu bar (live)", bar, kMainMenu);
  } else {
    report.Note("the live menu bar cannot be read from another process here; IDR_MAINMENU checked from the resource");
  }
}

// `scale` is an output, set from the panel's real size before its layout is checked. The options
// sheet and track dialog checks need such a scale, so this check has to run before them.
void CheckPanel(Report& report, Session& session, DialogScale* scale) {
  HWND panel = session.panel();
  *scale = ScaleOf(panel, kPanelWidth, kPanelHeight);
  report.Note(Format("panel: %.3f x %.3f pixels per dialog unit", scale->x, scale->y));
  CheckLayout(report, "panel", panel, *scale, kPanelTemplate);
  report.Check(!IsEnabled(panel, IDC_PAUSE), "panel's IDC_PAUSE disabled");
  report.Check((GetWindowLongA(GetDlgItem(panel, IDC_TITLE_FIELD), GWL_STYLE) & ES_READONLY) != 0,
               "IDC_TITLE_FIELD is read-only");
  const LONG listStyle = GetWindowLongA(session.list(), GWL_STYLE);
  // The view type is a two-bit number, not a flag: LVS_REPORT is 1 and LVS_LIST is 3, so testing
  // the bit without the mask would accept a list view too.
  report.Check((listStyle & LVS_TYPEMASK) == LVS_REPORT && (listStyle & LVS_SINGLESEL),
               "track list is a single-selection report view", Format("style %08lX", listStyle));
  // Without a header control the count becomes -1, which fails the comparison.
  HWND header = reinterpret_cast<HWND>(Send(session.list(), LVM_GETHEADER, 0, 0));
  report.Equal("track list column count", static_cast<long long>(kColumns.size()),
               header ? Send(header, HDM_GETITEMCOUNT, 0, 0) : -1);
  for (size_t i = 0; i < kColumns.size(); ++i) {
    // List view messages that carry a pointer to a structure are not translated between processes,
    // so the column is read with the help of session.remote().
    const ListColumn column = ListColumnInfo(session.remote(), session.list(), static_cast<int>(i));
    const std::string name = "column " + std::to_string(i);
    if (!report.Check(column.found, name + " exists")) continue;
    report.Equal(name + " title", kColumns[i].title, column.title);
    report.Equal(name + " width", kColumns[i].width, column.width);
    report.Equal(name + " alignment (0 left, 1 right)", kColumns[i].format, column.format);
  }
}

void CheckFields(Report& report, Session& session, const std::string& what,
                 const std::string& fileField, const std::string& title) {
  report.Equal(what + ": IDC_FILE_FIELD", fileField, ItemText(session.panel(), IDC_FILE_FIELD));
  report.Equal(what + ": IDC_TITLE_FIELD", title, ItemText(session.panel(), IDC_TITLE_FIELD));
}

// Rows count from 0 and tracks from `firstTrack`: with 17 names and a first track of 1 there are
// 16 rows, and row 0 shows track 1. Names and lengths are both indexed by track number, so
// `before` must hold a track for every name.
void CheckRows(Report& report, Session& session, const std::string& what,
               const std::vector<std::string>& names, int firstTrack, const std::string& before,
               const std::string& after) {
  const std::vector<int32_t> lengths = TrackLengths(before);
  const std::vector<int32_t> newLengths = TrackLengths(after);
  const int rows = static_cast<int>(names.size()) - firstTrack;
  // With another number of rows they could not be matched to tracks, so the comparison stops here.
  if (!report.Equal(what + ": track list rows", rows, ListRowCount(session.list()))) return;
  for (int row = 0; row < rows; ++row) {
    const int track = firstTrack + row;
    const std::string name = what + ": row " + std::to_string(row) + " column ";
    report.Equal(name + "0", Format(kRowLabelFormat, track, names[track].c_str()),
                 ListText(session.remote(), session.list(), row, 0));
    report.Equal(name + "1", Format(kRowSizeFormat, lengths[track]),
                 ListText(session.remote(), session.list(), row, 1));
    std::string size;
    std::string ratio;
    // The result columns are expected to be blank before a conversion, and for a track that
    // `after` does not have.
    if (!after.empty() && track < static_cast<int>(newLengths.size())) {
      size = Format(kRowSizeFormat, newLengths[track]);
      // Widened before the multiplication, since a length above 21474836 times 100 does not fit 32
      // bits. The percentage is cut, not rounded: 150 of 400 gives 37. The source length must not
      // be 0.
      ratio = Format(kRowRatioFormat, static_cast<int>(static_cast<long long>(newLengths[track]) * 100 /
                                                       lengths[track]));
    }
    report.Equal(name + "2", size, ListText(session.remote(), session.list(), row, 2));
    report.Equal(name + "3", ratio, ListText(session.remote(), session.list(), row, 3));
  }
}

// True means that a box came, not that it was right; wrong texts or buttons are left to the
// report. The wait is the long one, so this can be called straight after starting a conversion.
bool AnswerMessageBox(Report& report, Session& session, const std::string& what,
                      const std::string& text, int answer, const char* shot) {
  HWND box = WaitForMessageBox(session.main(), kConversionTimeoutMs);
  if (!report.Check(box != nullptr, what + ": message box appears")) return false;
  report.Equal(what + ": message box caption", kCaption, WindowText(box));
  report.Equal(what + ": message box text", text, ItemText(box, kMessageBoxTextId));
  // The kind of box follows from the answer: Yes or No expects exactly that pair without OK, while
  // other answers expect OK without Yes.
  const bool question = answer == IDYES || answer == IDNO;
  report.Check(question ? GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO) && !GetDlgItem(box, IDOK)
                        : GetDlgItem(box, IDOK) && !GetDlgItem(box, IDYES),
               what + (question ? ": buttons Yes and No" : ": button OK"));
  // The picture has to be taken before the click closes the box.
  if (shot) session.Shot(shot, box);
  HWND button = GetDlgItem(box, answer);
  if (!report.Check(button != nullptr, what + ": answer button " + std::to_string(answer))) {
    // The box cannot be answered as asked, so it is dismissed to keep it from blocking the next
    // step.
    session.DismissDialogs();
    return true;
  }
  Send(button, BM_CLICK, 0, 0);
  report.Check(WaitGone(box, kDialogTimeoutMs), what + ": message box closes on its button");
  return true;
}

void ExpectNoDialog(Report& report, Session& session, const std::string& what) {
  Settle(session.main());
  const std::vector<HWND> dialogs = OwnedDialogs(session.main());
  // Caption and message text of each leftover dialog go into the failure detail, so the report
  // tells what came up unexpectedly. They are read before the dialogs are dismissed.
  std::string captions;
  for (HWND dialog : dialogs) {
    captions += "\"" + Printable(WindowText(dialog)) + "\" \"" +
                Printable(ItemText(dialog, kMessageBoxTextId)) + "\" ";
  }
  report.Check(dialogs.empty(), what + ": no further dialog", captions);
  if (!dialogs.empty()) session.DismissDialogs();
}

// The arguments follow the order in kDoneFormat: result size, source size, percentage, bytes
// saved. From 2000 to 1500 bytes gives 75 and 500; a file that grew to 2100 gives 105 and -100. An
// empty source counts as 0 percent, which avoids the division. With the 32-bit long of Windows,
// the product fits for results up to 21474836 bytes.
std::string DoneText(const std::string& before, const std::string& after) {
  const long source = static_cast<long>(before.size());
  const long result = static_cast<long>(after.size());
  return Format(kDoneFormat, result, source, source ? result * 100 / source : 0L, source - result);
}

void CheckIni(Report& report, const std::string& what, const std::string& path,
              const IniLines& expected) {
  // Looked up in the raw text, so a missing section is reported by itself and not just as missing
  // keys.
  report.Check(IniText(path).find("[davezid]") != std::string::npos, what + ": section [davezid]");
  const IniLines lines = ReadIniSection(path, "davezid");
  std::vector<std::string> order(kIniKeyOrder.begin(), kIniKeyOrder.end());
  // Comparing the joined lists catches a missing, surplus or moved key in one check. The values
  // are then compared just for the keys in `expected`, so a caller may list a part of them.
  report.Equal(what + ": keys in order", Join(order), Join(KeysOf(lines)));
  for (const auto& line : expected) {
    report.Equal(what + ": " + line.first, line.second, IniValue(lines, line.first));
  }
}

void CheckOptionsSheet(Report& report, Session& session, const std::string& what,
                       const SheetState& state, const DialogScale& scale, bool shots) {
  // Posted, not sent: the call returns at once, and the driver can wait for the sheet and work on
  // it while the program is still inside the command.
  PostMessageA(session.main(), WM_COMMAND, IDM_OPTIONS, 0);
  HWND sheet = WaitForCaption(session.main(), kOptionsCaption, kDialogTimeoutMs);
  if (!report.Check(sheet != nullptr, what + ": options sheet opens with caption \"" +
                                          std::string(kOptionsCaption) + "\"")) {
    // The wait looks for one caption, so a dialog with a different one may be open at this point.
    session.DismissDialogs();
    return;
  }
  HWND tab = reinterpret_cast<HWND>(Send(sheet, PSM_GETTABCONTROL, 0, 0));
  report.Equal(what + ": sheet pages", 2, tab ? Send(tab, TCM_GETITEMCOUNT, 0, 0) : -1);
  report.Equal(what + ": page 1 tab", "エンジン", TabTitle(session.remote(), tab, 0));
  report.Equal(what + ": page 2 tab", "ファイル", TabTitle(session.remote(), tab, 1));

  // Taken before the page is switched, because the handle is also used below to tell the two pages
  // apart.
  HWND engine = reinterpret_cast<HWND>(Send(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  if (report.Check(engine != nullptr, what + ": engine page shown first")) {
    CheckLayout(report, what + ": engine page", engine, scale, kEnginePageTemplate);
    for (const auto& [id, checked] : state.engineChecks) {
      report.Equal(what + ": engine box " + std::to_string(id) + " checked", checked,
                   IsChecked(engine, id));
    }
    std::vector<std::string> order;
    // Siblings are walked in z-order, which is also the order the Tab key follows. Controls
    // without WS_TABSTOP are left out.
    for (HWND child = GetWindow(engine, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      const int id = GetDlgCtrlID(child);
      if (GetWindowLongA(child, GWL_STYLE) & WS_TABSTOP) order.push_back(std::to_string(id));
    }
    report.Equal(what + ": engine page tab order", "1006,1007,1019,1020,1021,1025,1027,1029,1032,1033",
                 Join(order));
    if (shots) session.Shot("options_engine", sheet);
    // A change that Cancel must throw away.
    const bool was = IsChecked(engine, IDC_DELCP);
    // The box may start in either state, so the result is compared with the state before the
    // click. The click comes after the state checks and the picture, which must show the sheet as
    // it opened. Whether Cancel dropped the change is not tested in this function; a later look at
    // the sheet or the INI file has to show it.
    Send(GetDlgItem(engine, IDC_DELCP), BM_CLICK, 0, 0);
    report.Check(IsChecked(engine, IDC_DELCP) != was, what + ": IDC_DELCP toggles on a click");
  }

  // A property sheet creates a page when it is first shown, so the file page has to be selected
  // before its controls can be read.
  Send(sheet, PSM_SETCURSEL, 1, 0);
  HWND file = reinterpret_cast<HWND>(Send(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  // If the switch failed, the sheet would still return the engine page, so a nonzero handle is not
  // enough.
  if (report.Check(file != nullptr && file != engine, what + ": file page shown after its tab")) {
    CheckLayout(report, what + ": file page", file, scale, kFilePageTemplate);
    report.Equal(what + ": IDC_FIXED_OUTPUT checked", state.fixedOutput, IsChecked(file, IDC_FIXED_OUTPUT));
    // Label, field and button are enabled together and follow the box above them; the player
    // controls below do the same with IDC_PLAY_AFTER.
    for (int id : {IDC_OUTPUT_LABEL, IDC_OUTPUT_FILE, IDC_OUTPUT_BROWSE}) {
      report.Equal(what + ": control " + std::to_string(id) + " enabled", state.fixedOutput,
                   IsEnabled(file, id));
    }
    report.Equal(what + ": IDC_PLAY_AFTER checked", state.playAfter, IsChecked(file, IDC_PLAY_AFTER));
    for (int id : {IDC_PLAYER_LABEL, IDC_PLAYER_FILE, IDC_PLAYER_BROWSE}) {
      report.Equal(what + ": control " + std::to_string(id) + " enabled", state.playAfter,
                   IsEnabled(file, id));
    }
    report.Equal(what + ": IDC_COMP checked", state.comp, IsChecked(file, IDC_COMP));
    // Both paths are compared even when their boxes are off: a disabled field must still show the
    // stored text.
    report.Equal(what + ": IDC_OUTPUT_FILE", state.newmiddir, ItemText(file, IDC_OUTPUT_FILE));
    report.Equal(what + ": IDC_PLAYER_FILE", state.playerfile, ItemText(file, IDC_PLAYER_FILE));
    if (shots) session.Shot("options_file", sheet);
  }

  PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
  report.Check(WaitGone(sheet, kDialogTimeoutMs), what + ": options sheet closes on Cancel");
  ExpectNoDialog(report, session, what + ": after Cancel");
}

void CheckTrackDialog(Report& report, Session& session, const std::string& what, int row,
                      int track, const std::vector<std::pair<int, bool>>& checks,
                      const DialogScale& scale, bool shots) {
  // The command takes no row, so the focus has to be on the right one before it is posted. `row`
  // is the position in the list and `track` the number in the caption; they differ when the list
  // does not start at track 0.
  SetListFocus(session.remote(), session.list(), row, true);
  report.Equal(what + ": focused row", row, FocusedListRow(session.list()));
  PostMessageA(session.main(), WM_COMMAND, IDM_TRACK_SETTINGS, 0);
  const std::string caption = Format(kTrackCaptionFormat, track);
  // Any owned dialog is accepted, so a wrong caption shows as a failed comparison and not as a
  // timeout. If the wait fails, no owned dialog was found, and there is nothing to dismiss.
  HWND dialog = WaitForOwnedDialog(session.main(), [](HWND) { return true; }, kDialogTimeoutMs);
  if (!report.Check(dialog != nullptr, what + ": track dialog opens")) return;
  report.Equal(what + ": track dialog caption", caption, WindowText(dialog));
  CheckLayout(report, what + ": track dialog", dialog, scale, kTrackTemplate);
  RECT client = {};
  GetClientRect(dialog, &client);
  // The expected size is rounded to whole pixels and may be off by 2, since the scale is itself
  // measured from pixels. At 1.5 pixels per unit, a width of 286 units gives 429, and 427 to 431
  // pass.
  report.Check(std::abs(client.right - static_cast<long>(kTrackDialogWidth * scale.x + 0.5)) <= 2 &&
                   std::abs(client.bottom - static_cast<long>(kTrackDialogHeight * scale.y + 0.5)) <= 2,
               what + ": track dialog size 286 x 97 dialog units",
               Format("client %ldx%ld", client.right, client.bottom));
  for (const auto& [id, checked] : checks) {
    report.Equal(what + ": box " + std::to_string(id) + " checked", checked, IsChecked(dialog, id));
  }
  if (shots) session.Shot("track_dialog", dialog);
  // Cancel leaves the track's settings alone, and closing is confirmed before the search for
  // leftover dialogs, which would otherwise find this one.
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  report.Check(WaitGone(dialog, kDialogTimeoutMs), what + ": track dialog closes on Cancel");
  ExpectNoDialog(report, session, what + ": after Cancel");
}

}  // namespace velmora::gui
