#include "ui/win_helpers.h"

#include <commctrl.h>

#include <vector>

#include "platform/code_page.h"

namespace velmora {

void CutToCharBoundary(std::string* text, std::size_t maxBytes) {
  if (text->size() <= maxBytes) return;
  std::size_t end = 0;
  while (end < text->size()) {
    std::size_t next = end + (platform::IsLeadByte(static_cast<unsigned char>((*text)[end])) ? 2 : 1);
    if (next > maxBytes) break;
    end = next;
  }
  text->resize(end);
}

std::string ExtensionOf(const char* path) {
  const char* name = path;
  const char* dot = nullptr;
  for (const char* p = path; *p; ++p) {
    if (platform::IsLeadByte(static_cast<unsigned char>(*p)) && p[1]) {
      ++p;  // the trail byte: a 5C there is no backslash
    } else if (*p == '\\' || *p == '/' || *p == ':') {
      name = p + 1;
      dot = nullptr;
    } else if (*p == '.') {
      dot = p;
    }
  }
  return dot && dot >= name ? std::string(dot) : std::string();
}

std::string FullPathOf(const std::string& path) {
  DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::vector<char> buffer(size + 1);
  DWORD length = GetFullPathNameA(path.c_str(), size + 1, buffer.data(), nullptr);
  if (length == 0 || length > size) return path;
  return std::string(buffer.data(), length);
}

std::string LoadStringText(HINSTANCE instance, UINT id) {
  char buffer[1024];
  int length = LoadStringA(instance, id, buffer, sizeof buffer);
  return std::string(buffer, length > 0 ? length : 0);
}

std::string GetWindowString(HWND window, std::size_t maxBytes) {
  int length = GetWindowTextLengthA(window);
  if (length <= 0) return std::string();
  std::vector<char> buffer(length + 1);
  int got = GetWindowTextA(window, buffer.data(), length + 1);
  std::string text(buffer.data(), got > 0 ? got : 0);
  CutToCharBoundary(&text, maxBytes);
  return text;
}

std::string GetDlgItemString(HWND dialog, int id, std::size_t maxBytes) {
  return GetWindowString(GetDlgItem(dialog, id), maxBytes);
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void SetChecked(HWND dialog, int id, bool checked) {
  CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void EnableItems(HWND dialog, std::initializer_list<int> ids, bool enable) {
  for (int id : ids) EnableWindow(GetDlgItem(dialog, id), enable);
}

void LvInsertColumn(HWND list, int index, const char* title, int format, int width) {
  LVCOLUMNA column = {};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = format;
  column.cx = width;
  column.pszText = const_cast<char*>(title);
  column.iSubItem = index;
  SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

void LvAppendItem(HWND list, const char* text) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT;
  item.iItem = LvGetItemCount(list);
  item.pszText = const_cast<char*>(text);
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

void LvSetItemText(HWND list, int row, int column, const char* text) {
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text);
  SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

int LvGetItemCount(HWND list) {
  return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

}  // namespace velmora
