// The one settings record. Each field bears the name of its INI key.
#ifndef VELMORA_SETTINGS_SETTINGS_H
#define VELMORA_SETTINGS_SETTINGS_H

#include <cstdint>
#include <string>

namespace velmora {

// Flags switch a rule on at 0 and off at any other value; `mac` acts only
// at -1 and `comp` only at 1. Hand-edited values are kept, never clamped.
struct Settings {
  int32_t xpos = 32;           // left edge of the main window
  int32_t ypos = 32;           // top edge of the main window
  std::string smffile = "\\";  // source path or wildcard pattern of the file field
  std::string newmiddir;       // the fixed output file
  std::string playerfile;      // player program; empty: the associated program
  int16_t n = -1;              // 0: converted files go to newmiddir
  int16_t mac = 0;             // -1: leave out a MacBinary header
  int16_t rsflg = -1;          // running-status box of the options sheet (stored only)
  int16_t delcp = -1;
  int16_t delkp = -1;
  int16_t innoteoff = -1;
  int16_t delmulti = -1;
  int16_t deltext = -1;
  int16_t useuex = -1;
  int16_t delnoteoff = -1;
  int16_t p = -1;
  int16_t play = -1;           // 0: start the player after each conversion
  int32_t comp = 1;            // 1: show the completion message
};

constexpr const char* kIniSection = "davezid";
constexpr const char* kIniFileName = "davezid.ini";

// The INI path: the program directory (ending in a separator) and the file name.
std::string MakeIniPath(const std::string& programDirectory);
// Reads xpos, ypos and smffile.
void LoadWindowSettings(Settings& settings, const std::string& iniPath);
// Reads every other field.
void LoadRemainingSettings(Settings& settings, const std::string& iniPath);
// Writes every field, in the order that new files list them.
void SaveSettings(const Settings& settings, const std::string& iniPath);

}  // namespace velmora

#endif
