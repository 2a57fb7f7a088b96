// The one settings record, as the program uses it: rules and choices, each
// field named after its INI key (the destination is key n; each rule has a
// key of its own, settings/rule_table.h). How the INI file encodes them is
// the settings store's business alone (settings_store.cpp).
#ifndef VELMORA_SETTINGS_SETTINGS_H
#define VELMORA_SETTINGS_SETTINGS_H

#include <cstdint>
#include <map>
#include <string>

#include "engine/rules.h"

namespace velmora {

// Where a converted file goes.
enum class Destination {
  kInPlace,     // over its source, the source kept as a backup
  kFixedFile,   // to the fixed output file, newmiddir
  kChosenFile,  // to a file chosen for it (a save dialog); never stored
};

struct Settings {
  int32_t xpos = 32;           // left edge of the main window
  int32_t ypos = 32;           // top edge of the main window
  std::string smffile = "\\";  // source path or wildcard pattern of the file field
  std::string newmiddir;       // the fixed output file
  std::string playerfile;      // player program; empty: the associated program
  Destination destination = Destination::kInPlace;  // kInPlace or kFixedFile
  RuleSet rules;               // the engine's rules, each under its own key
  bool rsflg = false;          // running-status box of the options sheet (stored only)
  bool play = false;           // start the player after each conversion
  bool comp = true;            // show the completion message
  // Values of a hand-edited file that read as off but are not the off value
  // the program writes (delcp=1, comp=2), by key: saved back as they were,
  // until the options sheet stores the choice.
  std::map<std::string, int32_t> handEdited;
};

// The characters a text of the record holds (its INI field's 259 bytes
// and a zero byte, counted in characters); a longer text is kept whole and
// refused where it would be used, never cut.
constexpr std::size_t kTextFieldMax = 259;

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
