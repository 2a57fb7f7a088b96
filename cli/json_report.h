// The machine-readable reports of --json.
#ifndef VELMORA_CLI_JSON_REPORT_H
#define VELMORA_CLI_JSON_REPORT_H

#include <string>
#include <vector>

#include "cli/cli_ui.h"
#include "cli/interrupts.h"
#include "engine/rmid_container.h"
#include "engine/track_table.h"

namespace velmora {

// `rmid`: the file's RMID container, or nullptr for a plain SMF.
std::string ScanJson(const std::string& file, const TrackTable& table, const RmidContainer* rmid);
// A file the scan could not read, with its code and message.
std::string ScanFailedJson(const std::string& file, const std::string& code, const std::string& message);
// The one document of --scan --json: {"files": [...]} of those above.
std::string ScanListJson(const std::vector<std::string>& scans);
// `rules`: the names of the rules that were on; `stop`, when the run was
// interrupted, says so in "interrupted" after the files done by then.
std::string ConvertJson(const std::vector<std::string>& rules, const std::vector<FileReport>& reports,
                        const Interrupted* stop = nullptr);
// A run that ended before anything was converted (a usage error): its code
// and message.
std::string RefusalJson(const std::string& code, const std::string& message);
// The "verify" object of one file (--verify, --verify-only).
std::string VerifyJson(const VerifyResult& verify);

}  // namespace velmora

#endif
