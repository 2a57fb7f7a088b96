// Loading and comparing a whole Settings record, for the settings tests of
// both platforms.
#ifndef VELMORA_TESTS_CONTRACT_SETTINGS_EXPECT_H
#define VELMORA_TESTS_CONTRACT_SETTINGS_EXPECT_H

#include <gtest/gtest.h>

#include <string>

#include "settings/rule_table.h"
#include "settings/settings.h"

namespace velmora::test {

inline Settings Load(const std::string& iniPath) {
  Settings s;
  s.xpos = s.ypos = 999;  // so that a field the loads forget shows
  LoadWindowSettings(s, iniPath);
  LoadRemainingSettings(s, iniPath);
  return s;
}

inline void ExpectSame(const Settings& a, const Settings& b) {
  EXPECT_EQ(a.xpos, b.xpos);
  EXPECT_EQ(a.ypos, b.ypos);
  EXPECT_EQ(a.smffile, b.smffile);
  EXPECT_EQ(a.newmiddir, b.newmiddir);
  EXPECT_EQ(a.playerfile, b.playerfile);
  EXPECT_EQ(a.destination, b.destination);
  for (const RuleEntry& rule : kRuleTable) EXPECT_EQ(a.rules[rule.rule], b.rules[rule.rule]) << rule.name;
  EXPECT_EQ(a.rsflg, b.rsflg);
  EXPECT_EQ(a.play, b.play);
  EXPECT_EQ(a.comp, b.comp);
}

}  // namespace velmora::test

#endif
