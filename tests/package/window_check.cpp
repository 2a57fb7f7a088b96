// window_check PROGRAM DONE-FILE: the check of an installed velmora.exe that
// scripts/test.d/70-package.sh runs under Wine. It reads the program's
// version resource and manifest through the Windows loader, starts it, waits
// for its main window (a visible top-level window of that process without
// an owner) and prints
//   version 1.10.0.0
//   product TEXT
//   description-en TEXT
//   description-ja TEXT (code page 932)
//   manifest BYTES
//   window X Y WIDTH HEIGHT CLASS|TITLE
// then waits until DONE-FILE exists (the caller takes its screenshot
// meanwhile), closes the window as a user would and prints "exit CODE".
// Returns 0 when all of that happened and the program exited with 0.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK MatchMainWindow(HWND window, LPARAM param) {
  Search* search = reinterpret_cast<Search*>(param);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == search->processId && IsWindowVisible(window) && !GetWindow(window, GW_OWNER)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

bool PrintResources(const char* program) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(program, &ignored);
  std::string block(size, '\0');
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoSize = 0;
  if (size == 0 || !GetFileVersionInfoA(program, 0, size, &block[0]) ||
      !VerQueryValueA(&block[0], "\\", reinterpret_cast<void**>(&info), &infoSize)) {
    std::printf("no version resource\n");
    return false;
  }
  std::printf("version %u.%u.%u.%u\n", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
              HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
  struct Entry {
    const char* label;
    const char* key;
  };
  const Entry entries[] = {{"product", "\\StringFileInfo\\040904B0\\ProductName"},
                           {"description-en", "\\StringFileInfo\\040904B0\\FileDescription"},
                           {"description-ja", "\\StringFileInfo\\041104B0\\FileDescription"}};
  for (const Entry& entry : entries) {
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(&block[0], entry.key, reinterpret_cast<void**>(&value), &length) || length == 0) {
      std::printf("no %s\n", entry.key);
      return false;
    }
    std::printf("%s %s\n", entry.label, value);
  }
  HMODULE module = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HRSRC manifest = module ? FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)) : nullptr;
  if (!manifest) {
    std::printf("no manifest\n");
    return false;
  }
  std::printf("manifest %lu\n", SizeofResource(module, manifest));
  FreeLibrary(module);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: window_check PROGRAM DONE-FILE\n");
    return 2;
  }
  if (!PrintResources(argv[1])) return 1;
  std::string commandLine = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(argv[1], &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::printf("cannot start %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  Search search = {process.dwProcessId, nullptr};
  for (int tries = 0; tries < 300 && !search.found; ++tries) {
    if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
    EnumWindows(MatchMainWindow, reinterpret_cast<LPARAM>(&search));
  }
  DWORD code = 0;
  if (!search.found) {
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("no window (process %s, code %lu)\n", code == STILL_ACTIVE ? "running" : "ended", code);
    TerminateProcess(process.hProcess, 1);
    return 1;
  }
  // The program fits its window to the panel before it waits for input.
  WaitForInputIdle(process.hProcess, 10000);
  RECT rect;
  GetWindowRect(search.found, &rect);
  char className[256] = "";
  char title[256] = "";
  GetClassNameA(search.found, className, sizeof className);
  GetWindowTextA(search.found, title, sizeof title);
  std::printf("window %ld %ld %ld %ld %s|%s\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
              className, title);
  std::fflush(stdout);
  for (int tries = 0; tries < 600 && GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES; ++tries) Sleep(100);

  PostMessageA(search.found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
    std::printf("still running after WM_CLOSE\n");
    TerminateProcess(process.hProcess, 1);
    return 1;
  }
  GetExitCodeProcess(process.hProcess, &code);
  std::printf("exit %lu\n", code);
  return code == 0 ? 0 : 1;
}
