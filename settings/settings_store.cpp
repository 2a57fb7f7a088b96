// Loading and saving the settings record through the private-profile
// functions of the platform. The file keeps the program's 16-bit encoding:
// a choice is on at one value (0 for most, -1 for mac, 1 for comp) and off
// at any other, also one read from a hand-edited file; "-1" and "65535"
// read the same. On saving, each is written as its on or its off value, or
// as the hand-edited value it was read with while it means the same.
#include <cstdio>

#include "platform/platform.h"
#include "settings/rule_table.h"
#include "settings/settings.h"

namespace velmora {

namespace {

// Texts come back whole, so a stored path survives a restart; one longer
// than its field is refused where it is used (a path cut short would name
// another file).
std::string ReadText(const char* key, const std::string& fallback, const std::string& iniPath) {
  return platform::GetProfileString(kIniSection, key, fallback, iniPath);
}

// A choice is on when the field holds the value `on`; a 16-bit field keeps
// the low 16 bits of the number. Another value than `on` and `off` is kept.
bool ReadChoice(Settings& s, const char* key, int32_t on, int32_t off, int32_t fallback, bool wide,
                const std::string& iniPath) {
  int32_t value = platform::GetProfileInt(kIniSection, key, fallback, iniPath);
  if (!wide) value = static_cast<int16_t>(value);
  if (value != on && value != off) s.handEdited[key] = value;
  return value == on;
}

void WriteSettingInt(const char* key, int value, const std::string& iniPath) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  platform::WriteProfileString(kIniSection, key, buffer, iniPath);
}

void WriteChoice(const Settings& s, const char* key, bool isOn, int32_t on, int32_t off, const std::string& iniPath) {
  auto kept = s.handEdited.find(key);
  WriteSettingInt(key, isOn ? on : kept != s.handEdited.end() ? kept->second : off, iniPath);
}

void WriteRule(Rule rule, const Settings& s, const std::string& iniPath) {
  const RuleEntry& entry = EntryOf(rule);
  WriteChoice(s, entry.name, s.rules[rule], entry.iniOn, entry.iniOff, iniPath);
}

}  // namespace

std::string MakeIniPath(const std::string& programDirectory) {
  return programDirectory + kIniFileName;
}

void LoadWindowSettings(Settings& s, const std::string& iniPath) {
  s.xpos = platform::GetProfileInt(kIniSection, "xpos", 32, iniPath);
  s.ypos = platform::GetProfileInt(kIniSection, "ypos", 32, iniPath);
  s.smffile = ReadText("smffile", "\\", iniPath);
}

void LoadRemainingSettings(Settings& s, const std::string& iniPath) {
  s.newmiddir = ReadText("newmiddir", "", iniPath);
  s.playerfile = ReadText("playerfile", "", iniPath);
  s.handEdited.clear();
  s.destination = ReadChoice(s, "n", 0, -1, -1, false, iniPath) ? Destination::kFixedFile : Destination::kInPlace;
  s.rsflg = ReadChoice(s, "rsflg", 0, -1, -1, false, iniPath);
  for (const RuleEntry& entry : kRuleTable) {
    s.rules.Set(entry.rule, ReadChoice(s, entry.name, entry.iniOn, entry.iniOff, entry.iniOff, false, iniPath));
  }
  s.play = ReadChoice(s, "play", 0, -1, -1, false, iniPath);
  s.comp = ReadChoice(s, "comp", 1, 0, 1, true, iniPath);  // 32 bits; a missing key is on
}

void SaveSettings(const Settings& s, const std::string& iniPath) {
  platform::WriteProfileString(kIniSection, "smffile", s.smffile, iniPath);
  WriteRule(Rule::kMac, s, iniPath);
  WriteChoice(s, "n", s.destination == Destination::kFixedFile, 0, -1, iniPath);
  WriteChoice(s, "rsflg", s.rsflg, 0, -1, iniPath);
  for (Rule rule : {Rule::kDelcp, Rule::kDelkp, Rule::kInnoteoff, Rule::kP}) WriteRule(rule, s, iniPath);
  WriteChoice(s, "play", s.play, 0, -1, iniPath);
  for (Rule rule : {Rule::kDelmulti, Rule::kDeltext, Rule::kUseuex, Rule::kDelnoteoff}) WriteRule(rule, s, iniPath);
  platform::WriteProfileString(kIniSection, "newmiddir", s.newmiddir, iniPath);
  platform::WriteProfileString(kIniSection, "playerfile", s.playerfile, iniPath);
  WriteSettingInt("xpos", s.xpos, iniPath);
  WriteSettingInt("ypos", s.ypos, iniPath);
  WriteChoice(s, "comp", s.comp, 1, 0, iniPath);
}

}  // namespace velmora
