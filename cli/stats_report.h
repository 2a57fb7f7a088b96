// The --stats report: what each rule saved in one conversion.
#ifndef VELMORA_CLI_STATS_REPORT_H
#define VELMORA_CLI_STATS_REPORT_H

#include <string>

#include "engine/savings.h"

namespace velmora {

std::string StatsText(const std::string& file, const Savings& savings, long long sourceSize, long long newSize);
std::string StatsJson(const Savings& savings, long long sourceSize, long long newSize);

}  // namespace velmora

#endif
