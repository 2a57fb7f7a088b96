// Finding and reading the windows of the program under test.
#ifndef VELMORA_TESTS_WIN32_GUI_WINDOWS_H
#define VELMORA_TESTS_WIN32_GUI_WINDOWS_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/win32/gui_report.h"

namespace velmora::gui {

// The control id of a message box's text (Windows and Wine alike).
constexpr int kMessageBoxTextId = 0xFFFF;
// The file name box of the common file dialogs (cmb13).
constexpr int kFileNameBoxId = 0x47C;

std::string WindowText(HWND window);
// WM_SETTEXT with the text in UTF-16.
void SetText(HWND window, const std::string& text);
std::string ItemText(HWND dialog, int id);
std::string ClassOf(HWND window);

// Polls `find` every 50 ms until it gives a window or `timeoutMs` ends.
HWND WaitFor(const std::function<HWND()>& find, DWORD timeoutMs);
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs);

// The visible dialog windows (class #32770) that `owner` owns.
std::vector<HWND> OwnedDialogs(HWND owner);
// The first owned dialog that `accept` takes.
HWND WaitForOwnedDialog(HWND owner, const std::function<bool(HWND)>& accept, DWORD timeoutMs);
HWND WaitForMessageBox(HWND owner, DWORD timeoutMs);
HWND WaitForCaption(HWND owner, const std::string& caption, DWORD timeoutMs);
// Waits until `window` is destroyed (hidden is not enough: a modal loop
// still runs while its dialog is hidden).
bool WaitGone(HWND window, DWORD timeoutMs);

// A child window by class and text (controls without an id).
HWND ChildByText(HWND parent, const char* className, const std::string& text);

bool IsChecked(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);

// A control's place in a dialog template, in dialog units.
struct TemplateItem {
  int id;             // 0: found by `className` and `text`
  const char* className;
  const char* text;   // nullptr: not looked up by text
  int x, y, width, height;
};

// Pixels per dialog unit, measured from a window made from a template of
// known size; every dialog of the program uses the same font.
struct DialogScale {
  double x = 0;
  double y = 0;
};
DialogScale ScaleOf(HWND dialog, int templateWidth, int templateHeight);

// Checks that every item stands where the template puts it (within 2
// pixels) and carries its text.
void CheckLayout(Report& report, const std::string& what, HWND dialog, const DialogScale& scale,
                 const std::vector<TemplateItem>& items);

}  // namespace velmora::gui

#endif
