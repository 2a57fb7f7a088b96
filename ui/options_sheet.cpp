/*
 * Shows the options as a modal sheet of two pages and copies values between their controls and the
 * Settings. ShowOptionsSheet keeps the shared state on its stack and puts its address into each
 * page record; a page picks it up at WM_INITDIALOG, fills its controls and keeps the pointer in
 * its user data. The controls are written back only at PSN_APPLY, each page storing its own
 * fields. A page that was never opened has no window to get that message, so its settings stay as
 * they were.
 */
#include "ui/options_sheet.h"

#include <commctrl.h>
#include <commdlg.h>
#include <prsht.h>

#include <cstring>

#include "platform/utf16_win32.h"
#include "resources/resource.h"
#include "settings/rule_table.h"
#include "ui/file_chooser.h"
#include "ui/win_helpers.h"

namespace velmora {

namespace {

// What both pages share while the sheet is open; each page finds it
// through its page record's parameter.
struct SheetState {
  // Borrowed from the caller of ShowOptionsSheet and written directly when a page is applied.
  Settings* settings;
  FileChooser chooser;  // the file page's record for its two browse buttons
};

// The record sizes of the pages and the header as the sheet was built for.
constexpr UINT kPageSize = 48;
constexpr UINT kHeaderSize = 52;
// Counts the terminator, so a title has at most 22 characters; LoadStringW cuts a longer one.
constexpr int kPageTitleSize = 23;

// Null before WM_INITDIALOG, so both page procedures test it before they use it.
SheetState* StateOf(HWND page) {
  return reinterpret_cast<SheetState*>(GetWindowLongPtrW(page, GWLP_USERDATA));
}

// At WM_INITDIALOG a page gets its page record; its parameter is the state.
SheetState* KeepState(HWND page, LPARAM lParam) {
  auto* state = reinterpret_cast<SheetState*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
  SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  return state;
}

// PSN_APPLY and PSN_KILLACTIVE both answer 0: no error, the page may be left.
BOOL AnswerNotify(HWND page) {
  // A dialog procedure cannot return a notification's answer itself. The answer goes into
  // DWLP_MSGRESULT, and TRUE tells the dialog manager to use it; one without the other has no
  // effect.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
  return TRUE;
}

INT_PTR CALLBACK EnginePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  if (message == WM_INITDIALOG) {
    const Settings& settings = *KeepState(page, lParam)->settings;
    // The table ties each box to its rule. Reading and applying walk the same table, so the two
    // cannot drift apart.
    for (const RuleEntry& rule : kRuleTable) SetChecked(page, rule.sheetBox, settings.rules[rule.rule]);
    SetChecked(page, IDC_RSFLG, settings.rsflg);
    return TRUE;
  }
  SheetState* state = StateOf(page);
  if (message != WM_NOTIFY || !state) return FALSE;
  UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
  if (code == static_cast<UINT>(PSN_APPLY)) {
    Settings& settings = *state->settings;
    for (const RuleEntry& rule : kRuleTable) {
      settings.rules.Set(rule.rule, IsChecked(page, rule.sheetBox));
      // The name leaves handEdited on every apply, even if the box was not changed.
      settings.handEdited.erase(rule.name);
    }
    settings.rsflg = IsChecked(page, IDC_RSFLG);
    settings.handEdited.erase("rsflg");
    return AnswerNotify(page);
  }
  if (code == static_cast<UINT>(PSN_KILLACTIVE)) return AnswerNotify(page);
  return FALSE;
}

void EnableOutputFile(HWND page, bool enable) {
  EnableItems(page, {IDC_OUTPUT_LABEL, IDC_OUTPUT_FILE, IDC_OUTPUT_BROWSE}, enable);
}

void EnablePlayer(HWND page, bool enable) {
  EnableItems(page, {IDC_PLAYER_LABEL, IDC_PLAYER_FILE, IDC_PLAYER_BROWSE}, enable);
}

void InitFilePage(HWND page, const Settings& settings) {
  if (settings.comp) SetChecked(page, IDC_COMP, true);
  // The controls that depend on a clear box are disabled here, because FilePageProc does this only
  // when the box sends its command.
  if (settings.destination == Destination::kFixedFile) SetChecked(page, IDC_FIXED_OUTPUT, true);
  else EnableOutputFile(page, false);
  if (settings.play) SetChecked(page, IDC_PLAY_AFTER, true);
  else EnablePlayer(page, false);
  // The paths are filled in even while their fields are disabled: ApplyFilePage reads both back
  // regardless, and an empty field would wipe the stored path.
  SetDlgItemString(page, IDC_OUTPUT_FILE, settings.newmiddir);
  SetDlgItemString(page, IDC_PLAYER_FILE, settings.playerfile);
}

// The browse buttons start from the Settings, not from the edited text.
void Browse(HWND page, SheetState& state, const std::string& startPath, UINT filter, DWORD flags,
            bool save, int edit) {
  // Both buttons share one record, so it is set up again for each use with that button's start
  // path and filter.
  SetupFileChooser(page, &state.chooser, startPath, filter);
  state.chooser.record.Flags = flags;
  BOOL chosen = save ? GetSaveFileNameW(&state.chooser.record) : GetOpenFileNameW(&state.chooser.record);
  // The chosen path goes into the edit field only. It reaches the settings when the page is
  // applied, so Cancel still discards it.
  if (chosen) SetDlgItemString(page, edit, ChosenPath(state.chooser));
}

void ApplyFilePage(HWND page, Settings& settings) {
  settings.comp = IsChecked(page, IDC_COMP);
  // A clear box means in place. Destination::kChosenFile is never stored here; the main window
  // passes it for a single run.
  settings.destination = IsChecked(page, IDC_FIXED_OUTPUT) ? Destination::kFixedFile : Destination::kInPlace;
  settings.play = IsChecked(page, IDC_PLAY_AFTER);
  for (const char* key : {"comp", "n", "play"}) settings.handEdited.erase(key);
  settings.newmiddir = GetDlgItemString(page, IDC_OUTPUT_FILE);
  settings.playerfile = GetDlgItemString(page, IDC_PLAYER_FILE);
}

INT_PTR CALLBACK FilePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    InitFilePage(page, *KeepState(page, lParam)->settings);
    return TRUE;
  }
  SheetState* state = StateOf(page);
  if (!state) return FALSE;
  if (message == WM_COMMAND) {
    switch (LOWORD(wParam)) {
      case IDC_FIXED_OUTPUT:
        EnableOutputFile(page, IsChecked(page, IDC_FIXED_OUTPUT));
        return FALSE;
      case IDC_PLAY_AFTER:
        EnablePlayer(page, IsChecked(page, IDC_PLAY_AFTER));
        return FALSE;
      case IDC_OUTPUT_BROWSE:
        // The output file may be new, so only its directory has to exist, and an existing one is
        // asked about in the dialog. The player below must be an existing file.
        Browse(page, *state, state->settings->newmiddir, IDS_FILTER_SMF,
               OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, true, IDC_OUTPUT_FILE);
        return TRUE;
      case IDC_PLAYER_BROWSE:
        Browse(page, *state, state->settings->playerfile, IDS_FILTER_EXE,
               OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, false, IDC_PLAYER_FILE);
        return TRUE;
      default:
        return FALSE;
    }
  }
  if (message != WM_NOTIFY) return FALSE;
  UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
  if (code == static_cast<UINT>(PSN_APPLY)) {
    ApplyFilePage(page, *state->settings);
    return AnswerNotify(page);
  }
  if (code == static_cast<UINT>(PSN_KILLACTIVE)) return AnswerNotify(page);
  return FALSE;
}

void FillPage(PROPSHEETPAGEW* page, HINSTANCE instance, int templateId, const wchar_t* title, DLGPROC proc,
              SheetState* state) {
  // Clearing the record first leaves the members not set below at zero. The title is kept as a
  // pointer, so its buffer has to live until the sheet is closed; PSP_USETITLE makes it replace
  // the template's caption.
  std::memset(page, 0, sizeof *page);
  page->dwSize = kPageSize;
  page->dwFlags = PSP_USETITLE;
  page->hInstance = instance;
  page->pszTemplate = MAKEINTRESOURCEW(templateId);
  page->pszTitle = title;
  page->pfnDlgProc = proc;
  page->lParam = reinterpret_cast<LPARAM>(state);
}

}  // namespace

void ShowOptionsSheet(HINSTANCE instance, HWND parent, Settings& settings) {
  static_assert(sizeof(PROPSHEETPAGEW) >= kPageSize && sizeof(PROPSHEETHEADERW) >= kHeaderSize,
                "page and header records hold the sizes given to the sheet");
  SheetState state = {};
  state.settings = &settings;
  wchar_t engineTitle[kPageTitleSize];
  wchar_t fileTitle[kPageTitleSize];
  LoadStringW(instance, IDS_ENGINE_PAGE, engineTitle, kPageTitleSize);
  LoadStringW(instance, IDS_FILE_PAGE, fileTitle, kPageTitleSize);
  // The sheet steps from record to record by each record's size, so the
  // records lie back to back at the size they give.
  PROPSHEETPAGEW page;
  // With kPageSize 48 the engine page takes bytes 0 to 47 and the file page bytes 48 to 95. An
  // array of PROPSHEETPAGEW would put the second record at sizeof(PROPSHEETPAGEW), which can be
  // larger, and the sheet would not find it there.
  alignas(PROPSHEETPAGEW) unsigned char records[2 * kPageSize];
  FillPage(&page, instance, IDD_ENGINE_PAGE, engineTitle, EnginePageProc, &state);
  std::memcpy(records, &page, kPageSize);
  FillPage(&page, instance, IDD_FILE_PAGE, fileTitle, FilePageProc, &state);
  std::memcpy(records + kPageSize, &page, kPageSize);

  const std::wstring caption = platform::Utf16(LoadStringText(instance, IDS_OPTIONS_CAPTION));
  PROPSHEETHEADERW header;
  std::memset(&header, 0, sizeof header);
  header.dwSize = kHeaderSize;
  // Tells the sheet that ppsp points to page records, not to an array of page handles.
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.hwndParent = parent;
  header.hInstance = instance;
  header.pszCaption = caption.c_str();
  header.nPages = 2;
  header.nStartPage = 0;
  header.ppsp = reinterpret_cast<LPCPROPSHEETPAGEW>(records);
  // Returns only when the sheet is closed. The state, the titles, the caption and the records are
  // locals of this function, so a modeless sheet would be left with dead pointers.
  PropertySheetW(&header);
}

}  // namespace velmora
