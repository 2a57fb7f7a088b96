/*
 * Drives controls of another process by window messages. Where a message carries a pointer, the
 * struct must lie in the receiver's address space, so it is built locally, copied into a
 * RemoteBuffer, sent by its remote address and, where an answer is due, read back. The list view
 * and tab helpers share one layout in that block, struct in front and text behind it, so each call
 * overwrites what the one before left. Synchronous messages go through Send, which bounds the
 * wait; a file drop is posted and gets a block of its own.
 */
#include "tests/win32/gui_remote.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

#include "platform/utf16_win32.h"

namespace velmora::gui {

namespace {

constexpr size_t kItemOffset = 0;     // the LVITEM, LVCOLUMN or TCITEM
constexpr size_t kTextOffset = 1024;  // the text buffer it points at
// Counted in wchar_t, so the text takes 4096 bytes and ends at byte 5120 of the 8192 in a
// RemoteBuffer.
constexpr int kTextSize = 2048;

}  // namespace

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* ok, UINT timeoutMs) {
  DWORD_PTR result = 0;
  // The return value only tells whether the message was handled in time; the receiver's own answer
  // arrives in `result`, which starts as 0. A caller that must tell an answer of 0 from silence
  // has to pass `ok`.
  LRESULT answered = SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG,
                                         timeoutMs, &result);
  if (ok) *ok = answered != 0;
  return static_cast<LRESULT>(result);
}

bool Settle(HWND window) {
  bool ok = false;
  Send(window, WM_NULL, 0, 0, &ok, 10000);
  return ok;
}

RemoteBuffer::RemoteBuffer(HANDLE process)
    : process_(process),
      base_(VirtualAllocEx(process, nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}

RemoteBuffer::~RemoteBuffer() {
  if (base_) VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
}

bool RemoteBuffer::Write(size_t offset, const void* data, size_t size) {
  SIZE_T done = 0;
  // base_ is null when the allocation failed, so each transfer then returns false; a partial copy
  // counts as a failure too.
  return base_ && offset + size <= kSize &&
         WriteProcessMemory(process_, At(offset), data, size, &done) && done == size;
}

bool RemoteBuffer::Read(size_t offset, void* data, size_t size) {
  SIZE_T done = 0;
  return base_ && offset + size <= kSize &&
         ReadProcessMemory(process_, At(offset), data, size, &done) && done == size;
}

std::string RemoteBuffer::ReadText(size_t offset, size_t chars) {
  std::vector<wchar_t> text(chars + 1, L'\0');
  if (!Read(offset, text.data(), chars * sizeof(wchar_t))) return "<unreadable>";
  // A text that fills all `chars` has no terminator in the range read, so the length is capped
  // there.
  return platform::Utf8(text.data(), wcsnlen(text.data(), chars));
}

int ListRowCount(HWND list) { return static_cast<int>(Send(list, LVM_GETITEMCOUNT, 0, 0)); }

std::string ListText(RemoteBuffer& remote, HWND list, int row, int column) {
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = reinterpret_cast<wchar_t*>(remote.At(kTextOffset));
  item.cchTextMax = kTextSize;
  // Clearing the first character keeps the text of an earlier call from being read back when the
  // control writes nothing.
  const wchar_t empty = L'\0';
  if (!remote.Write(kTextOffset, &empty, sizeof empty) || !remote.Write(kItemOffset, &item, sizeof item)) {
    return "<unwritable>";
  }
  bool ok = false;
  Send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
       reinterpret_cast<LPARAM>(remote.At(kItemOffset)), &ok);
  if (!ok) return "<no answer>";
  return remote.ReadText(kTextOffset, kTextSize);
}

ListColumn ListColumnInfo(RemoteBuffer& remote, HWND list, int column) {
  LVCOLUMNW info = {};
  info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  info.pszText = reinterpret_cast<wchar_t*>(remote.At(kTextOffset));
  info.cchTextMax = kTextSize;
  ListColumn result;
  if (!remote.Write(kItemOffset, &info, sizeof info)) return result;
  if (!Send(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column),
            reinterpret_cast<LPARAM>(remote.At(kItemOffset)))) {
    return result;
  }
  if (!remote.Read(kItemOffset, &info, sizeof info)) return result;
  result.found = true;
  result.title = remote.ReadText(kTextOffset, kTextSize);
  result.width = static_cast<int>(Send(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
  // The format word holds other flags besides the alignment; the mask drops them.
  result.format = info.fmt & LVCFMT_JUSTIFYMASK;
  return result;
}

bool SetListFocus(RemoteBuffer& remote, HWND list, int row, bool focused) {
  LVITEMW item = {};
  // Limits the change to the focus bit, so the message leaves the selection alone.
  item.stateMask = LVIS_FOCUSED;
  item.state = focused ? LVIS_FOCUSED : 0;
  if (!remote.Write(kItemOffset, &item, sizeof item)) return false;
  return Send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
              reinterpret_cast<LPARAM>(remote.At(kItemOffset))) != 0;
}

int FocusedListRow(HWND list) {
  return static_cast<int>(Send(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

std::string TabTitle(RemoteBuffer& remote, HWND tab, int index) {
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  item.pszText = reinterpret_cast<wchar_t*>(remote.At(kTextOffset));
  item.cchTextMax = kTextSize;
  const wchar_t empty = L'\0';
  if (!remote.Write(kTextOffset, &empty, sizeof empty) || !remote.Write(kItemOffset, &item, sizeof item)) {
    return "<unwritable>";
  }
  if (!Send(tab, TCM_GETITEMW, static_cast<WPARAM>(index),
            reinterpret_cast<LPARAM>(remote.At(kItemOffset)))) {
    return "<no tab>";
  }
  return remote.ReadText(kTextOffset, kTextSize);
}

bool DropFile(HANDLE process, HWND window, const std::string& path) {
  DROPFILES header = {};
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  // The path follows the header directly, which is why pFiles, the offset of the names, equals the
  // header's size. A path of 10 UTF-16 units adds 20 bytes of text and 4 zero bytes.
  std::string block(reinterpret_cast<const char*>(&header), sizeof header);
  const std::wstring wide = platform::Utf16(path);
  block.append(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
  block.append(2 * sizeof(wchar_t), '\0');  // the end of the path and the end of the list
  void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
  SIZE_T done = 0;
  if (!remote || !WriteProcessMemory(process, remote, block.data(), block.size(), &done) ||
      done != block.size()) {
    return false;
  }
  return PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) != 0;
}

}  // namespace velmora::gui
