// The command line's options: what the arguments ask for, the help, the
// settings they make, and the refusal of a usage error.
#ifndef VELMORA_CLI_OPTIONS_H
#define VELMORA_CLI_OPTIONS_H

#include <string>
#include <vector>

#include "cli/cli_ui.h"
#include "settings/settings.h"

namespace velmora {

struct Options {
  std::string enable;
  bool enableGiven = false;
  std::string output;
  bool outputGiven = false;
  Answer answer = Answer::kAsk;
  std::string ini;
  bool scan = false;
  bool json = false;
  bool quiet = false;
  bool verify = false;
  bool stats = false;
  bool force = false;
  int jobs = 0;  // workers, for the files or one file's tracks; 0: one per core
  bool jobsGiven = false;  // -j on the command line
  bool nameFiles = false;  // more than one file: each report line names its file
  std::vector<std::string> verifyOnly;  // SOURCE and RESULT of --verify-only
  std::vector<std::string> files;
};

// Reads the arguments into `options`; returns an exit status when the run
// ends here (help, version, a usage error), -1 otherwise.
int ParseArguments(int argc, char** argv, Options* options);
// The settings of --ini, then -e and -o; an exit status when they cannot be
// had, -1 otherwise.
int MakeSettings(const Options& options, Settings* settings);
// The names of the rules that are on, for the report.
std::vector<std::string> RuleNames(RuleSet rules);

}  // namespace velmora

#endif
