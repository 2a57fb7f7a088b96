// Small free helpers over the Win32 wide functions, grouped by control.
// Texts are UTF-8 on this side and UTF-16 on the system's.
#ifndef VELMORA_UI_WIN_HELPERS_H
#define VELMORA_UI_WIN_HELPERS_H

#include <windows.h>

#include <initializer_list>
#include <string>

namespace velmora {

// The room of a path or text field: 259 characters.
constexpr std::size_t kFieldMax = 259;

// The extension of a path's file name, from its last dot on ("" if none).
std::string ExtensionOf(const std::string& path);

// The full path of `path` as the system resolves it now; `path` itself when
// it cannot be resolved.
std::string FullPathOf(const std::string& path);

std::string LoadStringText(HINSTANCE instance, UINT id);

// The whole text of a window or dialog control, cut to `maxChars` characters.
std::string GetWindowString(HWND window, std::size_t maxChars = kFieldMax);
std::string GetDlgItemString(HWND dialog, int id, std::size_t maxChars = kFieldMax);
void SetWindowString(HWND window, const std::string& text);
void SetDlgItemString(HWND dialog, int id, const std::string& text);

bool IsChecked(HWND dialog, int id);
void SetChecked(HWND dialog, int id, bool checked);
void EnableItems(HWND dialog, std::initializer_list<int> ids, bool enable);

// List view (report mode).
void LvInsertColumn(HWND list, int index, const std::string& title, int format, int width);
void LvAppendItem(HWND list, const std::string& text);
void LvSetItemText(HWND list, int row, int column, const std::string& text);
int LvGetItemCount(HWND list);

}  // namespace velmora

#endif
