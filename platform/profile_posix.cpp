// The private-profile (INI) format on POSIX, with the effects of the Windows
// functions: section and key found without regard to case, every other
// line kept, a new key appended at the end of its section, CRLF lines. The
// file has the forms of the Windows program's: code page 932 bytes while
// every text fits code page 932, otherwise UTF-16LE with a byte-order mark
// (profile_win32.cpp says why); a file in Unicode stays so.
#include <strings.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/code_page.h"
#include "platform/platform.h"

namespace velmora {
namespace platform {

namespace {

std::string Trim(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

constexpr char kByteOrderMark[] = "\xFF\xFE";

// The file as UTF-8 lines; `unicode` tells whether it is kept in UTF-16LE.
// A narrow file is read by the rule for texts of other programs: UTF-8,
// else code page 932, else Windows-1252.
std::vector<std::string> ReadLines(const std::string& iniPath, bool* unicode) {
  std::ifstream file(iniPath, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  *unicode = bytes.compare(0, 2, kByteOrderMark) == 0;
  // A UTF-8 file with its byte-order mark, as editors write one: the mark
  // is no part of the first line (the Windows functions read it so too).
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  std::istringstream text(*unicode ? Utf16LeToUtf8(bytes.substr(2)) : MidiTextToUtf8(bytes));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(text, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool IsSection(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  std::size_t close = t.find(']');
  if (close == std::string::npos) return false;
  if (name) *name = Trim(t.substr(1, close - 1));
  return true;
}

bool IsKey(const std::string& line, const std::string& key, std::string* value) {
  std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  if (strcasecmp(Trim(line.substr(0, eq)).c_str(), key.c_str()) != 0) return false;
  if (value) *value = Trim(line.substr(eq + 1));
  return true;
}

// Finds the section's header line and the key's line; -1 where absent.
void Locate(const std::vector<std::string>& lines, const std::string& section, const std::string& key,
            long* sectionLine, long* keyLine, long* lastLine) {
  *sectionLine = *keyLine = *lastLine = -1;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (IsSection(lines[i], &name)) {
      if (inside) return;
      inside = strcasecmp(name.c_str(), section.c_str()) == 0;
      if (inside) *sectionLine = *lastLine = static_cast<long>(i);
      continue;
    }
    if (!inside) continue;
    if (!Trim(lines[i]).empty()) *lastLine = static_cast<long>(i);
    if (*keyLine < 0 && IsKey(lines[i], key, nullptr)) *keyLine = static_cast<long>(i);
  }
}

}  // namespace

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& fallback, const std::string& iniPath) {
  bool unicode;
  std::vector<std::string> lines = ReadLines(iniPath, &unicode);
  long sectionLine, keyLine, lastLine;
  Locate(lines, section, key, &sectionLine, &keyLine, &lastLine);
  std::string value;
  if (keyLine < 0 || !IsKey(lines[keyLine], key, &value)) return fallback;
  // A value in matching quotes comes back without them.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

int GetProfileInt(const std::string& section, const std::string& key, int fallback,
                  const std::string& iniPath) {
  const std::string missing = "\x01";
  std::string text = GetProfileString(section, key, missing, iniPath);
  // An empty value counts as missing, as the Windows functions have it.
  if (text == missing || text.empty()) return fallback;
  // A leading number, sign allowed; text that is no number gives 0.
  return static_cast<int>(std::strtoll(text.c_str(), nullptr, 10));
}

bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& iniPath) {
  bool unicode;
  std::vector<std::string> lines = ReadLines(iniPath, &unicode);
  long sectionLine, keyLine, lastLine;
  Locate(lines, section, key, &sectionLine, &keyLine, &lastLine);
  std::string entry = key + "=" + value;
  if (keyLine >= 0) {
    lines[keyLine] = entry;
  } else if (sectionLine >= 0) {
    lines.insert(lines.begin() + lastLine + 1, entry);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  std::string bytes;
  if (unicode || !Utf8ToCp932(text, &bytes)) bytes = kByteOrderMark + Utf8ToUtf16Le(text);
  std::ofstream file(iniPath, std::ios::binary | std::ios::trunc);
  file << bytes;
  file.flush();
  return static_cast<bool>(file);
}

}  // namespace platform
}  // namespace velmora
