// Talking to the program under test from another process: messages with a
// time limit (a hung program fails a check instead of hanging the driver),
// and the controls whose messages carry pointers (list view, tab control,
// drops), which need a buffer inside the program's own memory.
#ifndef VELMORA_TESTS_WIN32_GUI_REMOTE_H
#define VELMORA_TESTS_WIN32_GUI_REMOTE_H

#include <windows.h>

#include <string>

namespace velmora::gui {

// SendMessage that gives up after `timeoutMs`; `*ok` (when given) tells
// whether the program answered at all.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* ok = nullptr,
             UINT timeoutMs = 5000);

// Waits until the program's thread has handled everything posted before:
// a sent message is answered only from a message loop, the main one or the
// modal loop of a dialog that a posted command opened.
bool Settle(HWND window);

// A block of memory inside another process.
class RemoteBuffer {
 public:
  static constexpr size_t kSize = 8192;
  explicit RemoteBuffer(HANDLE process);
  ~RemoteBuffer();
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  bool valid() const { return base_ != nullptr; }
  // The address, valid in the other process, of byte `offset` of the block.
  char* At(size_t offset) const { return static_cast<char*>(base_) + offset; }
  bool Write(size_t offset, const void* data, size_t size);
  bool Read(size_t offset, void* data, size_t size);
  // A zero-terminated UTF-16 text at `offset`, at most `chars` long, as UTF-8.
  std::string ReadText(size_t offset, size_t chars);

 private:
  HANDLE process_;
  void* base_;
};

int ListRowCount(HWND list);
std::string ListText(RemoteBuffer& remote, HWND list, int row, int column);
// Title, width and alignment (LVCFMT_*) of a list view column.
struct ListColumn {
  bool found = false;
  std::string title;
  int width = 0;
  int format = 0;
};
ListColumn ListColumnInfo(RemoteBuffer& remote, HWND list, int column);
// Sets or clears the focus state of one row (row -1: every row).
bool SetListFocus(RemoteBuffer& remote, HWND list, int row, bool focused);
int FocusedListRow(HWND list);

std::string TabTitle(RemoteBuffer& remote, HWND tab, int index);

// Posts WM_DROPFILES for one file (its name in UTF-16), as the shell does after a drag from the
// file manager. The program frees the block with DragFinish, so each drop
// gets a block of its own that the driver never touches again.
bool DropFile(HANDLE process, HWND window, const std::string& path);

}  // namespace velmora::gui

#endif
