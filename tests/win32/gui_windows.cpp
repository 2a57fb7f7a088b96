/*
 * Finds, reads and checks windows that belong to another process, by polling, since nothing tells
 * the driver when a window comes or goes. The waits for dialogs build on each other: a caption or
 * message box test goes to WaitForOwnedDialog, which has WaitFor repeat it over a fresh
 * OwnedDialogs list. CheckLayout compares controls with their template through the scale that
 * ScaleOf measures.
 */
#include "tests/win32/gui_windows.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/utf16_win32.h"
#include "tests/win32/gui_remote.h"

namespace velmora::gui {

namespace {

// Counts the closing null, so WindowText returns at most 4095 UTF-16 units of a longer text.
constexpr int kTextMax = 4096;
constexpr int kTolerance = 2;  // pixels: dialog-unit rounding

struct OwnedSearch {
  HWND owner;
  std::vector<HWND> found;
};

// EnumWindows passes top-level windows only, so the main panel, a #32770 child, is not collected.
// TRUE keeps the enumeration going, as several dialogs may be open.
BOOL CALLBACK CollectOwned(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<OwnedSearch*>(parameter);
  if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == search->owner &&
      ClassOf(window) == "#32770") {
    search->found.push_back(window);
  }
  return TRUE;
}

}  // namespace

// WM_GETTEXT and not GetWindowTextW, which gives only the caption of
// another process's window, never the text of its edit controls.
std::string WindowText(HWND window) {
  // Filled with nulls, so a window that gives no answer reads as an empty text.
  std::vector<wchar_t> text(kTextMax, L'\0');
  Send(window, WM_GETTEXT, kTextMax, reinterpret_cast<LPARAM>(text.data()));
  return platform::Utf8(text.data(), wcsnlen(text.data(), kTextMax));
}

void SetText(HWND window, const std::string& text) {
  Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(platform::Utf16(text).c_str()));
}

std::string ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  // A comparison that fails then names the missing control instead of showing an empty text.
  if (!item) return "<no control " + std::to_string(id) + ">";
  return WindowText(item);
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  int length = GetClassNameA(window, name, sizeof name);
  return std::string(name, length > 0 ? length : 0);
}

// The first try comes before the clock is looked at, so a timeout of 0 still gives one. The
// unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
HWND WaitFor(const std::function<HWND()>& find, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND window = find()) return window;
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(50);
  }
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(50);
  }
}

std::vector<HWND> OwnedDialogs(HWND owner) {
  OwnedSearch search{owner, {}};
  EnumWindows(CollectOwned, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A dialog that is not yet filled in may be refused at first; it is offered to accept again in the
// next round.
HWND WaitForOwnedDialog(HWND owner, const std::function<bool(HWND)>& accept, DWORD timeoutMs) {
  return WaitFor(
      [&]() -> HWND {
        for (HWND dialog : OwnedDialogs(owner)) {
          if (accept(dialog)) return dialog;
        }
        return nullptr;
      },
      timeoutMs);
}

HWND WaitForMessageBox(HWND owner, DWORD timeoutMs) {
  return WaitForOwnedDialog(
      owner, [](HWND dialog) { return GetDlgItem(dialog, kMessageBoxTextId) != nullptr; },
      timeoutMs);
}

HWND WaitForCaption(HWND owner, const std::string& caption, DWORD timeoutMs) {
  return WaitForOwnedDialog(
      owner, [&](HWND dialog) { return WindowText(dialog) == caption; }, timeoutMs);
}

bool WaitGone(HWND window, DWORD timeoutMs) {
  return WaitUntil([&] { return !IsWindow(window); }, timeoutMs);
}

HWND ChildByText(HWND parent, const char* className, const std::string& text) {
  return FindWindowExW(parent, nullptr, platform::Utf16(className).c_str(), platform::Utf16(text).c_str());
}

bool IsChecked(HWND dialog, int id) {
  return Send(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool IsEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Uses the client area because a template's size leaves out frame and caption. A client 450 pixels
// wide from a template of 300 units gives 1.5 pixels per unit.
DialogScale ScaleOf(HWND dialog, int templateWidth, int templateHeight) {
  RECT client = {};
  GetClientRect(dialog, &client);
  return DialogScale{static_cast<double>(client.right) / templateWidth,
                     static_cast<double>(client.bottom) / templateHeight};
}

void CheckLayout(Report& report, const std::string& what, HWND dialog, const DialogScale& scale,
                 const std::vector<TemplateItem>& items) {
  for (const TemplateItem& item : items) {
    HWND control = item.id ? GetDlgItem(dialog, item.id)
                           : ChildByText(dialog, item.className, item.text ? item.text : "");
    std::string name = what + " control " +
                       (item.id ? std::to_string(item.id) : std::string("\"") + item.text + "\"");
    if (!report.Check(control != nullptr, name + " exists")) continue;
    if (item.className) report.Equal(name + " class", item.className, ClassOf(control));
    // An item without an id was found by its text, so only the others need this comparison.
    if (item.id && item.text) report.Equal(name + " text", item.text, WindowText(control));
    RECT rect = {};
    GetWindowRect(control, &rect);
    // Turns the screen rectangle, taken as two points, into the dialog's client coordinates, which
    // template positions count from.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    // At 1.5 pixels per unit, x = 7 gives 10.5, rounded to 11; with the tolerance, 9 to 13 pass.
    const long expected[4] = {std::lround(item.x * scale.x), std::lround(item.y * scale.y),
                              std::lround(item.width * scale.x), std::lround(item.height * scale.y)};
    const long got[4] = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    bool placed = true;
    for (int i = 0; i < 4; ++i) placed = placed && std::labs(expected[i] - got[i]) <= kTolerance;
    char detail[160];
    std::snprintf(detail, sizeof detail, "expected %ld,%ld %ldx%ld px, got %ld,%ld %ldx%ld",
                  expected[0], expected[1], expected[2], expected[3], got[0], got[1], got[2], got[3]);
    report.Check(placed && IsWindowVisible(control), name + " placed as in the template", detail);
  }
}

}  // namespace velmora::gui
