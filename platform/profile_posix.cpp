// The private-profile (INI) format on POSIX, with the effects of the Windows
// functions: section and key found without regard to case, every other
// line kept, a new key appended at the end of its section, CRLF lines.
#include <strings.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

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

std::vector<std::string> ReadLines(const std::string& iniPath) {
  std::vector<std::string> lines;
  std::ifstream file(iniPath, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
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
  std::vector<std::string> lines = ReadLines(iniPath);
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
  std::vector<std::string> lines = ReadLines(iniPath);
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
  std::ofstream file(iniPath, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) file << line << "\r\n";
  file.flush();
  return static_cast<bool>(file);
}

}  // namespace platform
}  // namespace velmora
