// The command line's runs: the conversion of the files it names, the scan
// of their tracks (--scan), the comparison of two files (--verify-only).
#ifndef VELMORA_CLI_CONVERSION_RUN_H
#define VELMORA_CLI_CONVERSION_RUN_H

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_ui.h"
#include "cli/options.h"
#include "job/work_dir.h"
#include "settings/settings.h"

namespace velmora {

// Converts every file of the command line; the exit status. Interrupted,
// it removes the work dir all the same, says what it interrupted and exits
// with 128 + the signal number.
int ConvertAll(Options& options, Settings& settings);
int Scan(const Options& options, const Settings& settings);
int VerifyOnly(const Options& options, const Settings& settings);

// A file of the command line, or a pattern that matched none.
struct Item {
  std::string source;
  bool matched = true;
};

// One file converted with an engine of its own, so that no file's result
// depends on the files before it, its track chunks on `trackWorkers`: its
// report and its exit status.
int ConvertOne(const Options& options, const Settings& settings, const WorkDir& workDir, const std::string& source,
               int trackWorkers, std::ostream& out, std::ostream& err, std::vector<FileReport>* reports);
// A pattern that matched no file: told, and in the report; the exit status.
int TellNoMatch(CliUi& ui, const std::string& pattern, std::vector<FileReport>* reports);

}  // namespace velmora

#endif
