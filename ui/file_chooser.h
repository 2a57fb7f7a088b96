// The open/save dialog record prepared from a start path and a filter of
// the string table.
#ifndef VELMORA_UI_FILE_CHOOSER_H
#define VELMORA_UI_FILE_CHOOSER_H

#include <windows.h>
#include <commdlg.h>

#include <string>

namespace velmora {

// A chooser record with the buffers it points into. The main window has
// one (open command and the job's save dialog), the options sheet's file
// page another.
struct FileChooser {
  OPENFILENAMEW record;
  wchar_t initialDir[256];
  wchar_t fileName[1024];  // the start path on entry, the chosen path on return
  wchar_t fileTitle[256];
  wchar_t filter[256];     // description and pattern pairs, each zero-terminated
};

// Fills `chooser` for the dialog that the caller then shows after setting
// the record's flags. A missing filter string leaves the record as it was.
void SetupFileChooser(HWND owner, FileChooser* chooser, const std::string& startPath,
                      UINT filterStringId);

// The path the user chose, as UTF-8.
std::string ChosenPath(const FileChooser& chooser);

}  // namespace velmora

#endif
