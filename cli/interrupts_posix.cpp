#include <signal.h>

#include "cli/interrupts.h"

namespace velmora {

namespace {

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

// Written by the signal handler, so a global of the one type it may write.
volatile sig_atomic_t pending = 0;

// Only marks the request, and puts every caught signal back to its default
// action: a second request ends the program at once. No SA_RESTART: a
// prompt waiting for its answer returns.
extern "C" void OnSignal(int signal) {
  pending = signal;
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  for (int caught : kCaught) sigaction(caught, &standard, nullptr);
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int caught : kCaught) sigaddset(&action.sa_mask, caught);
  for (int caught : kCaught) sigaction(caught, &action, nullptr);
}

int PendingInterrupt() { return pending; }

const char* InterruptName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace velmora
