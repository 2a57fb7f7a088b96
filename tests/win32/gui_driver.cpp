// The GUI driver: starts the real velmora.exe under Wine (or Windows) as a
// user would, drives it through its window messages and checks what it
// shows and writes. One line per check, then "N passed, N failed".
//
//   velmora_gui_driver.exe --exe PATH [--root DIR] [--shots DIR]
//                          [--url-log FILE] [--run NAME] [--acp N]
//
// --exe     the velmora.exe to test (copied into each run's scratch folder)
// --root    where the scratch folders go (default C:\guitest)
// --shots   print "SHOT name x y w h" at each screenshot moment and wait
//           for DIR\name.done, which the caller creates after the shot
// --url-log the file the web-address handler logs to (default: the Unix
//           path in WINE_URL_LOG, seen through drive Z:)
// --run     only the run of that name (main, first_start, reset_position,
//           keep_position, names, refusals; english, for an English display
//           language, runs only when named)
// --acp     the code page the system is meant to have (default 932)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/win32/gui_checks.h"
#include "tests/win32/gui_report.h"
#include "tests/win32/gui_runs.h"
#include "tests/win32/gui_session.h"

namespace {

std::string UnixToWine(const char* path) {
  std::string windows = "Z:";
  for (const char* c = path; *c; ++c) windows += *c == '/' ? '\\' : *c;
  return windows;
}

}  // namespace

int main(int argc, char** argv) {
  velmora::gui::DriverOptions options;
  options.root = "C:\\guitest";
  if (const char* log = std::getenv("WINE_URL_LOG")) {
    options.urlLog = log[0] == '/' ? UnixToWine(log) : log;
  }
  std::string only;
  long long acp = 932;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--exe") options.exe = argv[i + 1];
    else if (flag == "--root") options.root = argv[i + 1];
    else if (flag == "--shots") options.shotDir = argv[i + 1];
    else if (flag == "--url-log") options.urlLog = argv[i + 1];
    else if (flag == "--run") only = argv[i + 1];
    else if (flag == "--acp") acp = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  if (options.exe.empty()) {
    std::fprintf(stderr, "usage: velmora_gui_driver --exe PATH [--root DIR] [--shots DIR] [--url-log FILE] [--run NAME] [--acp N]\n");
    return 2;
  }

  velmora::gui::Report report;
  report.Equal("code page of the driver's process (GetACP)", acp, static_cast<long long>(GetACP()));
  struct Run {
    const char* name;
    void (*run)(velmora::gui::Report&, const velmora::gui::DriverOptions&);
    bool byDefault;  // part of the run without --run (a Japanese display language)
  };
  const Run runs[] = {
      {"main", velmora::gui::RunConversions, true},
      {"first_start", velmora::gui::RunFirstStart, true},
      {"reset_position", velmora::gui::RunResetPosition, true},
      {"keep_position", velmora::gui::RunKeepPosition, true},
      {"names", velmora::gui::RunNames, true},
      {"refusals", velmora::gui::RunRefusals, true},
      {"english", velmora::gui::RunEnglish, false},
  };
  if (only.empty()) velmora::gui::CheckResources(report, options.exe);
  for (const Run& run : runs) {
    if (only.empty() ? run.byDefault : only == run.name) run.run(report, options);
  }
  std::printf("%d passed, %d failed\n", report.passed(), report.failed());
  std::fflush(stdout);
  return report.failed() == 0 && report.passed() > 0 ? 0 : 1;
}
