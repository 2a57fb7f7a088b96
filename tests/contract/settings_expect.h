// Loading and comparing a whole Settings record, for the settings tests of
// both platforms.
#ifndef VELMORA_TESTS_CONTRACT_SETTINGS_EXPECT_H
#define VELMORA_TESTS_CONTRACT_SETTINGS_EXPECT_H

#include <gtest/gtest.h>

#include <string>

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
  EXPECT_EQ(a.n, b.n);
  EXPECT_EQ(a.mac, b.mac);
  EXPECT_EQ(a.rsflg, b.rsflg);
  EXPECT_EQ(a.delcp, b.delcp);
  EXPECT_EQ(a.delkp, b.delkp);
  EXPECT_EQ(a.innoteoff, b.innoteoff);
  EXPECT_EQ(a.delmulti, b.delmulti);
  EXPECT_EQ(a.deltext, b.deltext);
  EXPECT_EQ(a.useuex, b.useuex);
  EXPECT_EQ(a.delnoteoff, b.delnoteoff);
  EXPECT_EQ(a.p, b.p);
  EXPECT_EQ(a.play, b.play);
  EXPECT_EQ(a.comp, b.comp);
}

}  // namespace velmora::test

#endif
