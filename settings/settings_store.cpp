// Loading and saving the settings record through the private-profile
// functions of the platform.
#include <cstdio>

#include "platform/platform.h"
#include "settings/settings.h"

namespace velmora {

namespace {

// Texts come back whole (259 bytes fit), so a stored path survives a restart.
std::string ReadText(const char* key, const std::string& fallback, const std::string& iniPath) {
  std::string text = platform::GetProfileString(kIniSection, key, fallback, iniPath);
  if (text.size() > 259) text.resize(259);
  return text;
}

// 16-bit fields keep the low 16 bits, so "-1" and "65535" read the same.
int16_t ReadFlag(const char* key, int fallback, const std::string& iniPath) {
  return static_cast<int16_t>(platform::GetProfileInt(kIniSection, key, fallback, iniPath));
}

void WriteSettingInt(const char* section, const char* key, int value, const std::string& iniPath) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  platform::WriteProfileString(section, key, buffer, iniPath);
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
  s.n = ReadFlag("n", -1, iniPath);
  s.mac = ReadFlag("mac", 0, iniPath);
  s.rsflg = ReadFlag("rsflg", -1, iniPath);
  s.delcp = ReadFlag("delcp", -1, iniPath);
  s.delkp = ReadFlag("delkp", -1, iniPath);
  s.innoteoff = ReadFlag("innoteoff", -1, iniPath);
  s.delmulti = ReadFlag("delmulti", -1, iniPath);
  s.deltext = ReadFlag("deltext", -1, iniPath);
  s.useuex = ReadFlag("useuex", -1, iniPath);
  s.delnoteoff = ReadFlag("delnoteoff", -1, iniPath);
  s.p = ReadFlag("p", -1, iniPath);
  s.play = ReadFlag("play", -1, iniPath);
  s.comp = platform::GetProfileInt(kIniSection, "comp", 1, iniPath);
}

void SaveSettings(const Settings& s, const std::string& iniPath) {
  platform::WriteProfileString(kIniSection, "smffile", s.smffile, iniPath);
  const struct {
    const char* key;
    int16_t value;
  } flags[] = {{"mac", s.mac},         {"n", s.n},           {"rsflg", s.rsflg},
               {"delcp", s.delcp},     {"delkp", s.delkp},   {"innoteoff", s.innoteoff},
               {"p", s.p},             {"play", s.play},     {"delmulti", s.delmulti},
               {"deltext", s.deltext}, {"useuex", s.useuex}, {"delnoteoff", s.delnoteoff}};
  for (const auto& flag : flags) WriteSettingInt(kIniSection, flag.key, flag.value, iniPath);
  platform::WriteProfileString(kIniSection, "newmiddir", s.newmiddir, iniPath);
  platform::WriteProfileString(kIniSection, "playerfile", s.playerfile, iniPath);
  WriteSettingInt(kIniSection, "xpos", s.xpos, iniPath);
  WriteSettingInt(kIniSection, "ypos", s.ypos, iniPath);
  WriteSettingInt(kIniSection, "comp", s.comp, iniPath);
}

}  // namespace velmora
