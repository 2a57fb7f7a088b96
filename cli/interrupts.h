// Requests to stop the command line: Ctrl-C, a closed terminal or console,
// a job scheduler ending the run. The first one only marks the request; the
// conversion stops at its next safe point (see CliUi::StopIfInterrupted), so
// that the source is left as it was or its placing finishes and the work
// directory goes. A second request ends the program at once.
#ifndef VELMORA_CLI_INTERRUPTS_H
#define VELMORA_CLI_INTERRUPTS_H

#include <string>

namespace velmora {

// Thrown at a safe point once a request came, through the engine's passes
// and the job (which have no other way to stop) up to the command line's
// main loop, which removes the work dir and exits with 128 + signal. So no
// pass or job function that reports to a front end may be noexcept.
struct Interrupted {
  int signal;
  std::string text;  // the one line that says what was interrupted
};

// From here on requests are caught: SIGINT, SIGTERM and SIGHUP on POSIX;
// Ctrl-C, Ctrl-Break and closing the console on Windows (as signals 2, 21
// and 1).
void CatchInterrupts();
// The signal number of the request that came, 0 while none did.
int PendingInterrupt();
// The request as the user knows it: "SIGINT", "Ctrl-C".
const char* InterruptName(int signal);

}  // namespace velmora

#endif
