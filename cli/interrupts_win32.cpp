#include <windows.h>

#include "cli/interrupts.h"

namespace velmora {

namespace {

// The signal numbers the C runtime gives these events (SIGHUP for a closed
// console, which it does not have).
constexpr int kCtrlC = 2;
constexpr int kCtrlBreak = 21;
constexpr int kConsoleClosed = 1;
// Windows ends a process 5 seconds after it was told that its console
// closes; until then the main thread may clean up and exit.
constexpr DWORD kCloseGraceMs = 4500;

// Written by the control handler, which Windows runs on a thread of its own.
volatile LONG pending = 0;

BOOL WINAPI OnControl(DWORD event) {
  const LONG signal = event == CTRL_C_EVENT ? kCtrlC : event == CTRL_BREAK_EVENT ? kCtrlBreak : kConsoleClosed;
  // A second request: the next handler, the default one, ends the process.
  if (InterlockedCompareExchange(&pending, signal, 0) != 0) return FALSE;
  // Returning from a close event ends the process: wait for the main thread.
  if (signal == kConsoleClosed) Sleep(kCloseGraceMs);
  return TRUE;
}

}  // namespace

void CatchInterrupts() { SetConsoleCtrlHandler(OnControl, TRUE); }

int PendingInterrupt() { return static_cast<int>(pending); }

const char* InterruptName(int signal) {
  switch (signal) {
    case kCtrlC: return "Ctrl-C";
    case kCtrlBreak: return "Ctrl-Break";
    case kConsoleClosed: return "console closed";
    default: return "a signal";
  }
}

}  // namespace velmora
