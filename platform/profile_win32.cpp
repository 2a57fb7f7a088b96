// The private-profile (INI) functions on Windows: the system's own, through
// the ANSI functions.
#include <windows.h>

#include <vector>

#include "platform/platform.h"

namespace velmora {
namespace platform {

// The buffer grows until the whole value fits (GetPrivateProfileStringA
// returns size - 1 when it had to cut the text).
std::string GetProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                             const std::string& iniPath) {
  std::vector<char> buffer(512);
  for (;;) {
    DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(), buffer.data(),
                                            static_cast<DWORD>(buffer.size()), iniPath.c_str());
    if (length + 1 < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

int GetProfileInt(const std::string& section, const std::string& key, int fallback,
                  const std::string& iniPath) {
  return static_cast<int>(GetPrivateProfileIntA(section.c_str(), key.c_str(), fallback, iniPath.c_str()));
}

bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& iniPath) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), iniPath.c_str()) != 0;
}

}  // namespace platform
}  // namespace velmora
