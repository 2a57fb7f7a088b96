#include <windows.h>

#include <vector>

#include "cli/console_text.h"

namespace velmora {

// The console shows code page 932 itself: the bytes go out as they are.
std::string ConsoleText(const std::string& raw) {
  return raw;
}

// Code page 932 to UTF-8; a byte that is no CP932 becomes the code page's
// default character.
std::string Utf8Text(const std::string& raw) {
  if (raw.empty()) return raw;
  int wide = MultiByteToWideChar(932, 0, raw.data(), static_cast<int>(raw.size()), nullptr, 0);
  if (wide <= 0) return raw;
  std::vector<wchar_t> text(wide);
  MultiByteToWideChar(932, 0, raw.data(), static_cast<int>(raw.size()), text.data(), wide);
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return raw;
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, &out[0], size, nullptr, nullptr);
  return out;
}

}  // namespace velmora
