#include "ui/file_chooser.h"

#include <cstring>
#include <cwchar>
#include <iterator>

#include "platform/utf16_win32.h"

namespace velmora {

void SetupFileChooser(HWND owner, FileChooser* chooser, const std::string& startPath,
                      UINT filterStringId) {
  // The initial directory holds 255 characters; what a longer start path
  // loses is behind its last backslash or found again through the file
  // name, which holds the whole path.
  const std::wstring start = platform::Utf16(startPath);
  std::memset(chooser->initialDir, 0, sizeof chooser->initialDir);
  std::wcsncpy(chooser->initialDir, start.c_str(), std::size(chooser->initialDir) - 1);
  std::memset(chooser->fileName, 0, sizeof chooser->fileName);
  std::wcsncpy(chooser->fileName, start.c_str(), std::size(chooser->fileName) - 1);

  // Back to the last backslash.
  for (std::size_t i = std::wcslen(chooser->initialDir); i > 0; --i) {
    wchar_t c = chooser->initialDir[i - 1];
    chooser->initialDir[i - 1] = L'\0';
    if (c == L'\\') break;
  }
  if (chooser->initialDir[0] == L'\0') {
    std::wcscpy(chooser->initialDir, L"\\");  // the root of the current drive
    chooser->fileName[0] = L'\0';
  }

  int length = LoadStringW(GetModuleHandleW(nullptr), filterStringId, chooser->filter,
                           static_cast<int>(std::size(chooser->filter)));
  if (length <= 0) return;
  const wchar_t separator = chooser->filter[length - 1];
  for (int i = 0; i < length; ++i) {
    if (chooser->filter[i] == separator) chooser->filter[i] = L'\0';
  }

  OPENFILENAMEW& record = chooser->record;
  std::memset(&record, 0, sizeof record);
  record.lStructSize = OPENFILENAME_SIZE_VERSION_400W;  // the 76-byte form
  record.hwndOwner = owner;
  record.lpstrFilter = chooser->filter;
  record.nFilterIndex = 1;
  record.lpstrFile = chooser->fileName;
  record.nMaxFile = static_cast<DWORD>(std::size(chooser->fileName));
  record.lpstrFileTitle = chooser->fileTitle;
  record.nMaxFileTitle = static_cast<DWORD>(std::size(chooser->fileTitle));
  record.lpstrInitialDir = chooser->initialDir;
}

std::string ChosenPath(const FileChooser& chooser) { return platform::Utf8(chooser.fileName); }

}  // namespace velmora
