// Every rule once: its name (the INI key, the command line's name and the
// savings report's line), the INI value that turns it on, its boxes in the
// Windows program and its line in the command line's help.
#ifndef VELMORA_SETTINGS_RULE_TABLE_H
#define VELMORA_SETTINGS_RULE_TABLE_H

#include <cstdint>
#include <string>

#include "engine/rules.h"
#include "resources/resource.h"

namespace velmora {

struct RuleEntry {
  Rule rule;
  const char* name;
  int16_t iniOn;     // the INI value that turns it on; the store writes the other for off
  int16_t iniOff;
  int sheetBox;      // its box on the options sheet's engine page
  int trackBox;      // its box in the track dialog; 0 for a rule of the whole file
  const char* help[2];  // what it does, for the command line's help: English, Japanese
};

// In the order of Rule.
inline constexpr RuleEntry kRuleTable[kRuleCount] = {
    {Rule::kDelcp, "delcp", 0, -1, IDC_DELCP, IDC_TRACK_DELCP, {"delete channel pressure", "チャネルプレッシャーを削除する"}},
    {Rule::kDelkp, "delkp", 0, -1, IDC_DELKP, IDC_TRACK_DELKP, {"delete polyphonic key pressure", "キープレッシャーを削除する"}},
    {Rule::kP, "p", 0, -1, IDC_P, IDC_TRACK_P, {"turn the sustain pedal into delayed note-offs", "CC#64（サステイン）をノートオフの遅延に変換する"}},
    {Rule::kDelmulti, "delmulti", 0, -1, IDC_DELMULTI, IDC_TRACK_DELMULTI, {"delete repeats of the same value", "同値の連続を削除する"}},
    {Rule::kInnoteoff, "innoteoff", 0, -1, IDC_INNOTEOFF, IDC_TRACK_INNOTEOFF, {"drop controllers while no note sounds", "ノートオフ中の無駄なイベントを削除する"}},
    {Rule::kDeltext, "deltext", 0, -1, IDC_DELTEXT, 0, {"delete text meta events", "テキストメタイベントを削除する"}},
    {Rule::kUseuex, "useuex", 0, -1, IDC_USEUEX, 0, {"GS/XG master volume as Universal SysEx", "GS/XG のマスターボリュームを Universal SysEx にする"}},
    {Rule::kDelnoteoff, "delnoteoff", 0, -1, IDC_DELNOTEOFF, IDC_TRACK_DELNOTEOFF,
     {"write note-offs as note-ons with velocity 0", "ノートオフをノートオンベロシティ 0 に変換する"}},
    {Rule::kMac, "mac", -1, 0, IDC_MAC, 0, {"delete a 128-byte MacBinary header", "128 バイトの MAC バイナリを削除する"}},
};

// The rules that change nothing a General MIDI player plays: the command
// line's "safe" set and its rules when none are chosen.
inline constexpr RuleSet kSafeRules = RuleSet().With(Rule::kDelmulti).With(Rule::kDelnoteoff);

constexpr bool InRuleOrder() {
  for (int i = 0; i < kRuleCount; ++i) {
    if (static_cast<int>(kRuleTable[i].rule) != i) return false;
  }
  return true;
}
static_assert(InRuleOrder(), "the table lists the rules in the order of Rule");

inline const RuleEntry& EntryOf(Rule rule) { return kRuleTable[static_cast<int>(rule)]; }
// The rule of that name, or nullptr.
inline const RuleEntry* FindRule(const std::string& name) {
  for (const RuleEntry& entry : kRuleTable) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

}  // namespace velmora

#endif
