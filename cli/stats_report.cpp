/*
 * Formats the byte savings of one conversion as aligned text or as a JSON object. Both walk the
 * Saving values in order through the same filter and name lookup, so they list the same lines.
 * Each ends with the sum of the savings beside the measured sizes, without comparing the two; the
 * text then tells how the shared channels were treated.
 */
#include "cli/stats_report.h"

#include <cstdio>

#include "settings/rule_table.h"

namespace velmora {

namespace {

// The line's name: a rule's own name, or what the bytes went to.
const char* SavingName(Saving s) {
  // Values below kRuleCount index the rule table and the rest index kOther from 0, so kOther must
  // keep the order of the values that follow the rules.
  static const char* const kOther[] = {"running status", "merged delta times", "controller 79",
                                       "markers", "stray data bytes", "repairs"};
  int i = static_cast<int>(s);
  return i < kRuleCount ? kRuleTable[i].name : kOther[i - kRuleCount];
}

// The rules, running status and merged delta times always; the other lines
// only when they hold something (the marker line is 0 for every file).
bool Shown(Saving s, const Savings& savings) {
  return s <= Saving::kMergedDelta || savings[s] != 0;
}

}  // namespace

std::string ChannelNumbers(uint16_t channels, const char* separator) {
  std::string out;
  for (int c = 0; c < 16; ++c) {
    if (!((channels >> c) & 1)) continue;
    if (!out.empty()) out += separator;
    out += std::to_string(c + 1);
  }
  return out;
}

std::string StatsText(const std::string& file, const Savings& savings, long long sourceSize, long long newSize,
                      uint16_t sharedChannels, uint16_t inTimeOrder) {
  std::string out = "savings of " + file + " (bytes):\n";
  // The total line needs at most 91 bytes: the 20-column name, three numbers of up to 20
  // characters, the separators and the terminator. The file name has no such bound and is added
  // outside the buffer.
  char line[96];
  for (int i = 0; i < static_cast<int>(Saving::kCount); ++i) {
    Saving s = static_cast<Saving>(i);
    if (!Shown(s, savings)) continue;
    std::snprintf(line, sizeof line, "  %-20s %10lld\n", SavingName(s), static_cast<long long>(savings[s]));
    out += line;
  }
  std::snprintf(line, sizeof line, "  %-20s %10lld = %lld - %lld\n", "total", static_cast<long long>(savings.Total()),
                sourceSize, newSize);
  out += line;
  if (sharedChannels) {
    out += "  channels shared by several tracks: " + ChannelNumbers(sharedChannels, ", ") + "\n";
    if (inTimeOrder) {
      out += "  p, delmulti and innoteoff decided in time order across the tracks on " +
             ChannelNumbers(inTimeOrder, ", ") + " (repeats: " + std::to_string(savings.inTimeOrder) +
             " bytes of the delmulti line)\n";
    }
    // The shared channels less those in time order: 0x0007 and 0x0003 leave 0x0004, printed as 3.
    const uint16_t aside = sharedChannels & static_cast<uint16_t>(~inTimeOrder);
    if (aside) out += "  left alone by p, delmulti and innoteoff: " + ChannelNumbers(aside, ", ") + "\n";
  }
  return out;
}

std::string StatsJson(const Savings& savings, long long sourceSize, long long newSize) {
  std::string out = "{";
  for (int i = 0; i < static_cast<int>(Saving::kCount); ++i) {
    Saving s = static_cast<Saving>(i);
    if (!Shown(s, savings)) continue;
    // A comma can always follow, because the total comes after the last entry. Names go in without
    // JSON escaping.
    out += "\"" + std::string(SavingName(s)) + "\":" + std::to_string(savings[s]) + ",";
  }
  return out + "\"total\":" + std::to_string(savings.Total()) + ",\"measured\":" +
         std::to_string(sourceSize - newSize) + "}";
}

}  // namespace velmora
