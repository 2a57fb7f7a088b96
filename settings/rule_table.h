// Every rule once: its name (the INI key, the command line's name and the
// savings report's line), the INI value that turns it on, its boxes in the
// Windows program and its line in the command line's help.
#ifndef VELMORA_SETTINGS_RULE_TABLE_H
#define VELMORA_SETTINGS_RULE_TABLE_H

#include <cstdint>
#include <string>

#include "engine/rules.h"
#include "resources/resource.h"
#include "resources/texts.h"

namespace velmora {

struct RuleEntry {
  Rule rule;
  const char* name;
  int16_t iniOn;     // the INI value that turns it on; the store writes the other for off
  int16_t iniOff;
  int sheetBox;      // its box on the options sheet's engine page
  int trackBox;      // its box in the track dialog; 0 for a rule of the whole file
  LocalText help;    // what it does, for the command line's help
};

// In the order of Rule.
inline constexpr RuleEntry kRuleTable[kRuleCount] = {
    {Rule::kDelcp, "delcp", 0, -1, IDC_DELCP, IDC_TRACK_DELCP, TEXTS("チャネルプレッシャーを削除する", "delete channel pressure")},
    {Rule::kDelkp, "delkp", 0, -1, IDC_DELKP, IDC_TRACK_DELKP, TEXTS("キープレッシャーを削除する", "delete polyphonic key pressure")},
    {Rule::kP, "p", 0, -1, IDC_P, IDC_TRACK_P, TEXTS("CC#64（サステイン）をノートオフの遅延に変換する", "turn the sustain pedal into delayed note-offs")},
    {Rule::kDelmulti, "delmulti", 0, -1, IDC_DELMULTI, IDC_TRACK_DELMULTI, TEXTS("同値の連続を削除する", "delete repeats of the same value")},
    {Rule::kInnoteoff, "innoteoff", 0, -1, IDC_INNOTEOFF, IDC_TRACK_INNOTEOFF, TEXTS("ノートオフ中の無駄なイベントを削除する", "drop controllers while no note sounds")},
    {Rule::kDeltext, "deltext", 0, -1, IDC_DELTEXT, 0, TEXTS("テキストメタイベントを削除する", "delete text meta events")},
    {Rule::kUseuex, "useuex", 0, -1, IDC_USEUEX, 0, TEXTS("GS/XG のマスターボリュームを Universal SysEx にする", "GS/XG master volume as Universal SysEx")},
    {Rule::kDelnoteoff, "delnoteoff", 0, -1, IDC_DELNOTEOFF, IDC_TRACK_DELNOTEOFF,
     TEXTS("ノートオフをノートオンベロシティ 0 に変換する", "write note-offs as note-ons with velocity 0")},
    {Rule::kMac, "mac", -1, 0, IDC_MAC, 0, TEXTS("128 バイトの MAC バイナリを削除する", "delete a 128-byte MacBinary header")},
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
