// The associated program and starting it, on Windows.
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <vector>

#include "platform/platform.h"

namespace velmora {
namespace platform {

bool FindExecutable(const std::string& file, std::string* program) {
  char buffer[MAX_PATH] = "";
  HINSTANCE found = FindExecutableA(file.c_str(), nullptr, buffer);
  if (reinterpret_cast<INT_PTR>(found) <= 32 || buffer[0] == '\0') return false;
  *program = buffer;
  return true;
}

// CreateProcessA rather than WinExec: the same quoted command line, but a
// plain success or failure instead of a code compared with 31, and the
// process and thread handles are closed again at once.
bool StartProgram(const std::string& program, const std::string& file) {
  std::string line = "\"" + program + "\" \"" + file + "\"";
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace platform
}  // namespace velmora
