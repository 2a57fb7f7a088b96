// Several files of the command line at once, each on a worker of its own.
#ifndef VELMORA_CLI_WORKERS_H
#define VELMORA_CLI_WORKERS_H

#include <vector>

#include "cli/conversion_run.h"

namespace velmora {

// The items on `workers` threads, each file with an engine and work files
// of its own. The main thread tells each item's texts and report in the
// items' order as soon as it is done; a request to stop ends it after the
// items begun so far (thrown as Interrupted once the workers have ended).
int ConvertOnWorkers(const Options& options, const Settings& settings, const WorkDir& workDir,
                     const std::vector<Item>& items, int workers, std::vector<FileReport>* reports);

}  // namespace velmora

#endif
