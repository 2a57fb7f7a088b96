// The --stats report: what each rule saved in one conversion.
#ifndef VELMORA_CLI_STATS_REPORT_H
#define VELMORA_CLI_STATS_REPORT_H

#include <cstdint>
#include <string>

#include "engine/savings.h"

namespace velmora {

// `sharedChannels`: a bit for each channel that several tracks share;
// `inTimeOrder`: those on which p, delmulti and innoteoff decide in time
// order across the tracks (they leave the others alone).
std::string StatsText(const std::string& file, const Savings& savings, long long sourceSize, long long newSize,
                      uint16_t sharedChannels, uint16_t inTimeOrder);
// The channels of `channels`, numbered from 1: "1,10".
std::string ChannelNumbers(uint16_t channels, const char* separator);
std::string StatsJson(const Savings& savings, long long sourceSize, long long newSize);

}  // namespace velmora

#endif
