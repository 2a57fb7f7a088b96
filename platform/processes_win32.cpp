// The associated program and starting it, on Windows.
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <vector>

#include "platform/platform.h"
#include "platform/utf16_win32.h"

namespace velmora {
namespace platform {

bool FindExecutable(const std::string& file, std::string* program) {
  wchar_t buffer[MAX_PATH] = L"";
  HINSTANCE found = FindExecutableW(Utf16(file).c_str(), nullptr, buffer);
  if (reinterpret_cast<INT_PTR>(found) <= 32 || buffer[0] == L'\0') return false;
  *program = Utf8(buffer);
  return true;
}

// CreateProcessW rather than WinExec: the same quoted command line, but a
// plain success or failure instead of a code compared with 31, and the
// process and thread handles are closed again at once.
bool StartProgram(const std::string& program, const std::string& file) {
  std::wstring commandLine = Utf16("\"" + program + "\" \"" + file + "\"");
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace platform
}  // namespace velmora
