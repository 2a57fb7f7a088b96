/*
 * Turns the buttons and list clicks of the child dialog into WM_COMMAND messages for the main
 * window, so a button and its menu entry end in the same handler; the MCI preview alone is handled
 * here. CreateMainPanel hands the App to the dialog, which keeps the pointer in its user data for
 * the later messages. LoadSourceFile scans a file first and then fills the list and the title from
 * app.table, so that order has to stay. The rows follow the table from firstTrack on, and the
 * engine's track reports use the same offset to find their row.
 */
#include "ui/main_panel.h"

#include <commctrl.h>
#include <mmsystem.h>

#include <cstdio>

#include "platform/code_page.h"
#include "platform/engine_files.h"
#include "platform/utf16_win32.h"
#include "resources/resource.h"
#include "resources/text_format.h"
#include "resources/texts.h"
#include "ui/app.h"
#include "ui/win_helpers.h"

namespace velmora {

namespace {

struct ColumnSpec {
  LocalText title;
  int format;
  int width;
};

// The position in this array is the column index: InitPanel numbers the entries from 0,
// FillTrackList writes the size to column 1, and the two constants below name columns 2 and 3.
// Moving an entry means changing those numbers too.
constexpr ColumnSpec kColumns[] = {
    {TEXT_COLUMN_NAME, LVCFMT_LEFT, 260},
    {TEXT_COLUMN_SIZE, LVCFMT_RIGHT, 64},
    {TEXT_COLUMN_SIZE_AFTER, LVCFMT_RIGHT, 64},
    {TEXT_COLUMN_RATIO, LVCFMT_RIGHT, 48},
};

constexpr int kColumnSizeAfter = 2;
constexpr int kColumnRatio = 3;

// Null until WM_INITDIALOG has stored the pointer. A dialog gets messages such as WM_SETFONT
// before that, which is why PanelProc tests the result.
App* AppOf(HWND panel) { return reinterpret_cast<App*>(GetWindowLongPtrW(panel, GWLP_USERDATA)); }

// "トラック   1 ：name", cut to the field.
std::string RowLabel(TextColumn language, int track, const std::string& name) {
  // The first snprintf only measures. The second is given size + 1 because it also writes a
  // terminator, which lands on the string's own one. A format error gives a negative size and so
  // an empty label.
  const char* format = TEXT_ROW_LABEL_FORMAT[language];
  int size = std::snprintf(nullptr, 0, format, track, name.c_str());
  std::string label(size > 0 ? size : 0, '\0');
  if (size > 0) std::snprintf(&label[0], size + 1, format, track, name.c_str());
  return CutToCharacters(label, kFieldMax);
}

// Sent, not posted: the command, even a whole conversion, has ended when this returns.
void SendCommand(const App& app, int command) {
  SendMessageW(app.mainWindow, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

// The result is dropped, so a command that MCI refuses shows no message.
void Mci(const std::string& command) { mciSendStringW(platform::Utf16(command).c_str(), nullptr, 0, nullptr); }

// The path is quoted, so a blank or a keyword in it cannot change what MCI
// opens; the command is built without a fixed limit.
void PlayPreview(const App& app) {
  Mci(FillIn(TEXT_MCI_OPEN_FORMAT, app.settings.smffile));
  Mci(TEXT_MCI_PLAY);
}

// Stop only halts the playback; it is the close that releases the device.
void StopPreview() {
  Mci(TEXT_MCI_STOP);
  Mci(TEXT_MCI_CLOSE);
}

// `point` is in the panel's client coordinates; the panel sits at the main
// window's client origin, so converting through the main window is the same.
void ShowPopupMenu(const App& app, const wchar_t* name, POINT point) {
  // The resource is a menu bar whose first entry is the popup to show. The main window owns the
  // popup, so a chosen entry reaches its WM_COMMAND handler directly. TrackPopupMenu returns once
  // the popup is closed, and DestroyMenu then frees the submenu along with the bar.
  HMENU menu = LoadMenuW(app.instance, name);
  if (!menu) return;
  ClientToScreen(app.mainWindow, &point);
  TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, point.x, point.y, 0, app.mainWindow,
                 nullptr);
  DestroyMenu(menu);
}

// Right click and double click on the track list. Only the hit test's flags
// count, compared for equality.
void OnListClick(App& app, UINT code) {
  POINT cursor;
  GetCursorPos(&cursor);
  LVHITTESTINFO hit = {};
  hit.pt = cursor;
  ScreenToClient(app.trackList, &hit.pt);
  SendMessageW(app.trackList, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  // The hit test needed the list's coordinates and the popup needs the panel's, so the screen
  // position is read again and converted separately.
  GetCursorPos(&cursor);
  ScreenToClient(app.panel, &cursor);
  const bool onRow = hit.flags == LVHT_ONITEMLABEL || hit.flags == LVHT_ONITEMICON;
  if (code == static_cast<UINT>(NM_RCLICK)) {
    if (hit.flags == LVHT_NOWHERE) ShowPopupMenu(app, L"" RES_PANEL_MENU, cursor);
    else if (onRow) ShowPopupMenu(app, L"" RES_TRACK_MENU, cursor);
  } else if (code == static_cast<UINT>(NM_DBLCLK) && onRow) {
    // The command carries no row. The track dialog looks up the focused one, which the click has
    // just set.
    SendCommand(app, IDM_TRACK_SETTINGS);
  }
}

// Runs inside CreateDialogParamW, so app.panel and app.trackList are set before CreateMainPanel
// returns. app.texts must be known by then, as it picks the column titles.
void InitPanel(App& app, HWND panel) {
  app.panel = panel;
  app.trackList = GetDlgItem(panel, IDC_TRACK_LIST);
  SetDlgItemString(panel, IDC_FILE_FIELD, app.settings.smffile);
  int index = 0;
  for (const ColumnSpec& column : kColumns) {
    LvInsertColumn(app.trackList, index++, column.title[app.texts], column.format, column.width);
  }
}

void OnCommand(App& app, unsigned id) {
  switch (id) {
    case IDC_CONVERT: SendCommand(app, IDM_SAVE); break;
    case IDC_QUIT: SendCommand(app, IDM_EXIT); break;
    case IDC_BROWSE: SendCommand(app, IDM_OPEN); break;
    case IDC_OPTIONS: SendCommand(app, IDM_OPTIONS); break;
    case IDC_PLAY: PlayPreview(app); break;
    case IDC_STOP: StopPreview(); break;
    default: break;
  }
}

// Returns 0 for every message: the dialog manager's default handling applies.
INT_PTR CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(panel, GWLP_USERDATA, lParam);
    InitPanel(*reinterpret_cast<App*>(lParam), panel);
    // For this message 0 also tells the dialog manager not to give the keyboard focus to a
    // control.
    return 0;
  }
  App* app = AppOf(panel);
  if (!app) return 0;
  switch (message) {
    case WM_COMMAND:
      OnCommand(*app, LOWORD(wParam));
      break;
    case WM_NOTIFY:
      OnListClick(*app, reinterpret_cast<const NMHDR*>(lParam)->code);
      break;
    case WM_RBUTTONDOWN: {
      POINT point = {static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam))};
      ShowPopupMenu(*app, L"" RES_PANEL_MENU, point);
      break;
    }
    default:
      break;
  }
  return 0;
}

}  // namespace

HWND CreateMainPanel(App& app) {
  return CreateDialogParamW(app.instance, MAKEINTRESOURCEW(IDD_PANEL), app.mainWindow, PanelProc,
                            reinterpret_cast<LPARAM>(&app));
}

void LoadSourceFile(App& app, const std::string& path) {
  SetDlgItemString(app.panel, IDC_FILE_FIELD, path);
  app.settings.smffile = CutToCharacters(path, kFieldMax);
  // On as many workers as the conversion takes.
  ScanFile(app.engine, app.settings.smffile, app.job.trackWorkers());
  FillTrackList(app);
  SetDlgItemString(app.panel, IDC_TITLE_FIELD, MidiTextToUtf8(app.table.NameOf(0)));
  // Rules set in the track dialog survive the conversion of this file.
  app.job.KeepTrackRulesFor(FullPathOf(app.settings.smffile));
}

// The list is emptied first so that the new rows count from 0 again. With firstTrack 1, track 1
// goes to row 0 and track 3 to row 2. Columns 2 and 3 stay blank until PanelReportTrackResult
// fills them.
void FillTrackList(App& app) {
  SendMessageW(app.trackList, LVM_DELETEALLITEMS, 0, 0);
  char text[32];
  for (int t = app.table.firstTrack; t < app.table.trackCount; ++t) {
    LvAppendItem(app.trackList, RowLabel(app.texts, t, MidiTextToUtf8(app.table.NameOf(t))));
    std::snprintf(text, sizeof text, TEXT_ROW_SIZE_FORMAT, static_cast<int>(app.table.LengthBeforeOf(t)));
    LvSetItemText(app.trackList, t - app.table.firstTrack, 1, text);
  }
}

void PanelReportProgress(App& app, int position) {
  SendDlgItemMessageW(app.panel, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  UpdateWindow(app.mainWindow);
}

void PanelReportTrackResult(App& app, int track, int32_t newLength, std::optional<int32_t> percent) {
  int row = track - app.table.firstTrack;
  // A track without a row is skipped: with firstTrack 1, a report for track 0 gives row -1.
  if (row < 0 || row >= LvGetItemCount(app.trackList)) return;
  char text[32];
  std::snprintf(text, sizeof text, TEXT_ROW_SIZE_FORMAT, static_cast<int>(newLength));
  LvSetItemText(app.trackList, row, kColumnSizeAfter, text);
  // Without a percentage the empty text is written, which clears a ratio left from an earlier
  // conversion and keeps the length just formatted out of this column.
  text[0] = '\0';
  if (percent) std::snprintf(text, sizeof text, TEXT_ROW_RATIO_FORMAT, static_cast<int>(*percent));
  LvSetItemText(app.trackList, row, kColumnRatio, text);
  UpdateWindow(app.trackList);
}

}  // namespace velmora
