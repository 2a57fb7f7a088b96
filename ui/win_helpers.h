// Small free helpers over the Win32 ANSI functions, grouped by control.
#ifndef VELMORA_UI_WIN_HELPERS_H
#define VELMORA_UI_WIN_HELPERS_H

#include <windows.h>

#include <initializer_list>
#include <string>

namespace velmora {

// The room of a path or text field: 259 bytes and a zero byte.
constexpr std::size_t kFieldMax = 259;

// Cuts `text` to at most `maxBytes` without splitting a double-byte
// character of the system code page.
void CutToCharBoundary(std::string* text, std::size_t maxBytes);

// The extension of a path's file name, from its last dot on ("" if none);
// walks characters, so a trail byte 5C is not taken for a backslash.
std::string ExtensionOf(const char* path);

// The full path of `path` as the system resolves it now; `path` itself when
// it cannot be resolved.
std::string FullPathOf(const std::string& path);

std::string LoadStringText(HINSTANCE instance, UINT id);

// The whole text of a window or dialog control, cut to `maxBytes`.
std::string GetWindowString(HWND window, std::size_t maxBytes = kFieldMax);
std::string GetDlgItemString(HWND dialog, int id, std::size_t maxBytes = kFieldMax);

bool IsChecked(HWND dialog, int id);
void SetChecked(HWND dialog, int id, bool checked);
void EnableItems(HWND dialog, std::initializer_list<int> ids, bool enable);

// List view (report mode).
void LvInsertColumn(HWND list, int index, const char* title, int format, int width);
void LvAppendItem(HWND list, const char* text);
void LvSetItemText(HWND list, int row, int column, const char* text);
int LvGetItemCount(HWND list);

}  // namespace velmora

#endif
