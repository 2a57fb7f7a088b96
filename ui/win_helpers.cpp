/*
 * Carries texts between the program's UTF-8 strings and the wide Win32 calls: setters convert just
 * before the call, getters just after it, so callers never handle UTF-16. The functions keep no
 * state of their own. Those for list views send the control's messages directly.
 */
#include "ui/win_helpers.h"

#include <commctrl.h>

#include <vector>

#include "platform/code_page.h"
#include "platform/utf16_win32.h"

namespace velmora {

using platform::Utf16;
using platform::Utf8;

// Only a dot after the last separator counts: "C:\a.b\file" gives "", while "C:\a.b\file.mid"
// gives ".mid".
std::string ExtensionOf(const std::string& path) {
  const std::size_t name = path.find_last_of("\\/:");
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (name != std::string::npos && dot < name)) return std::string();
  return path.substr(dot);
}

std::string FullPathOf(const std::string& path) {
  const std::wstring wide = Utf16(path);
  // Asked with no buffer, the call returns the size including the terminating null; the second
  // call returns the length without it.
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::vector<wchar_t> buffer(size + 1);
  DWORD length = GetFullPathNameW(wide.c_str(), size + 1, buffer.data(), nullptr);
  // A length above `size` means the path grew between the two calls, as when the current directory
  // changed; the buffer then holds no usable text.
  if (length == 0 || length > size) return path;
  return Utf8(buffer.data(), length);
}

// With a buffer size of 0, LoadStringW gives a pointer to the text in the
// resource itself: no limit on its length.
std::string LoadStringText(HINSTANCE instance, UINT id) {
  const wchar_t* text = nullptr;
  int length = LoadStringW(instance, id, reinterpret_cast<wchar_t*>(&text), 0);
  return length > 0 && text ? Utf8(text, length) : std::string();
}

std::string GetWindowString(HWND window, std::size_t maxChars) {
  int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::string();
  std::vector<wchar_t> buffer(length + 1);
  // The length asked for first may exceed the real text, so the count actually copied decides what
  // is converted.
  int got = GetWindowTextW(window, buffer.data(), length + 1);
  return CutToCharacters(Utf8(buffer.data(), got > 0 ? got : 0), maxChars);
}

std::string GetDlgItemString(HWND dialog, int id, std::size_t maxChars) {
  return GetWindowString(GetDlgItem(dialog, id), maxChars);
}

void SetWindowString(HWND window, const std::string& text) { SetWindowTextW(window, Utf16(text).c_str()); }

void SetDlgItemString(HWND dialog, int id, const std::string& text) {
  SetDlgItemTextW(dialog, id, Utf16(text).c_str());
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void SetChecked(HWND dialog, int id, bool checked) {
  CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void EnableItems(HWND dialog, std::initializer_list<int> ids, bool enable) {
  for (int id : ids) EnableWindow(GetDlgItem(dialog, id), enable);
}

void LvInsertColumn(HWND list, int index, const std::string& title, int format, int width) {
  std::wstring text = Utf16(title);
  LVCOLUMNW column = {};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = format;
  column.cx = width;
  // The structure wants a writable pointer; &text[0] also works for an empty string, where it
  // points at the terminator.
  column.pszText = &text[0];
  column.iSubItem = index;
  SendMessageW(list, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

void LvAppendItem(HWND list, const std::string& text) {
  std::wstring wide = Utf16(text);
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  // Rows count from 0, so the present count is the index just past the last row.
  item.iItem = LvGetItemCount(list);
  item.pszText = &wide[0];
  SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void LvSetItemText(HWND list, int row, int column, const std::string& text) {
  std::wstring wide = Utf16(text);
  LVITEMW item = {};
  item.iSubItem = column;
  item.pszText = &wide[0];
  // The row travels in the message's first parameter and the column in iSubItem, so iItem and mask
  // can stay 0.
  SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

int LvGetItemCount(HWND list) {
  return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

}  // namespace velmora
