#include "ui/file_chooser.h"

#include <cstring>

namespace velmora {

void SetupFileChooser(HWND owner, FileChooser* chooser, const std::string& startPath,
                      UINT filterStringId) {
  // The initial directory holds 255 bytes; what a longer start path loses is
  // behind its last backslash or found again through the file name, which
  // holds the whole path.
  std::memset(chooser->initialDir, 0, sizeof chooser->initialDir);
  std::strncpy(chooser->initialDir, startPath.c_str(), sizeof chooser->initialDir - 1);
  std::memset(chooser->fileName, 0, sizeof chooser->fileName);
  std::strncpy(chooser->fileName, startPath.c_str(), sizeof chooser->fileName - 1);

  // Byte by byte back to the last 5C: a trail byte 5C cuts as well.
  for (std::size_t i = std::strlen(chooser->initialDir); i > 0; --i) {
    char byte = chooser->initialDir[i - 1];
    chooser->initialDir[i - 1] = '\0';
    if (byte == '\\') break;
  }
  if (chooser->initialDir[0] == '\0') {
    std::strcpy(chooser->initialDir, "\\");  // the root of the current drive
    chooser->fileName[0] = '\0';
  }

  int length = LoadStringA(GetModuleHandleA(nullptr), filterStringId, chooser->filter,
                           sizeof chooser->filter);
  if (length <= 0) return;
  const char separator = chooser->filter[length - 1];
  for (int i = 0; i < length; ++i) {
    if (chooser->filter[i] == separator) chooser->filter[i] = '\0';
  }

  OPENFILENAMEA& record = chooser->record;
  std::memset(&record, 0, sizeof record);
  record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;  // the 76-byte form
  record.hwndOwner = owner;
  record.lpstrFilter = chooser->filter;
  record.nFilterIndex = 1;
  record.lpstrFile = chooser->fileName;
  record.nMaxFile = sizeof chooser->fileName;
  record.lpstrFileTitle = chooser->fileTitle;
  record.nMaxFileTitle = sizeof chooser->fileTitle;
  record.lpstrInitialDir = chooser->initialDir;
}

}  // namespace velmora
