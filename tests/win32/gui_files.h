// Files of the GUI tests: small Standard MIDI Files made on the spot, file
// contents, the INI file as written lines, folder listings.
#ifndef VELMORA_TESTS_WIN32_GUI_FILES_H
#define VELMORA_TESTS_WIN32_GUI_FILES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora::gui {

// One track's events as bytes (delta times included, no end of track) and
// the name its 03 meta event gives it, empty for none.
struct TrackSpec {
  std::string name;
  std::string events;
};

// An SMF of the format with one MTrk per spec, each starting with its name
// event and ending with an end-of-track event.
std::string MakeSmf(int format, const std::vector<TrackSpec>& tracks);
// The declared lengths of the MTrk chunks, in file order.
std::vector<int32_t> TrackLengths(const std::string& smf);

// Note-on/note-off pairs written without running status, with channel
// pressure and a repeated controller: what the engine makes smaller.
std::string BusyEvents(int channel, int firstKey, int notes);

bool WriteBytes(const std::string& path, const std::string& bytes);
// The file's bytes; `*found` tells whether it could be read.
std::string ReadBytes(const std::string& path, bool* found = nullptr);
bool Exists(const std::string& path);
// Names in `dir` matching `pattern` (FindFirstFile wildcards).
std::vector<std::string> List(const std::string& dir, const std::string& pattern);
bool RemoveTree(const std::string& dir);

// Whether the INI file is kept in Unicode (UTF-16LE with a byte-order
// mark); its text as UTF-8 either way, a narrow file read as code page 932.
bool IniIsUnicode(const std::string& path);
std::string IniText(const std::string& path);
// The key=value lines of one INI section as the file holds them, in order.
using IniLines = std::vector<std::pair<std::string, std::string>>;
IniLines ReadIniSection(const std::string& path, const std::string& section);
std::string IniValue(const IniLines& lines, const std::string& key);
// An INI file's bytes of the section with the lines in the given order, in
// code page 932 as the program has always written it.
std::string MakeIni(const std::string& section, const IniLines& lines);

}  // namespace velmora::gui

#endif
