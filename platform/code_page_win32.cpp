// The code page helpers that differ by system, on Windows.
#include <windows.h>

#include <vector>

#include "platform/code_page.h"

namespace velmora {
namespace platform {

bool IsLeadByte(unsigned char b) { return IsDBCSLeadByte(b) != 0; }

std::string Cp932ToUtf8(const std::string& text) {
  if (text.empty()) return text;
  int wide = MultiByteToWideChar(932, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide <= 0) return text;
  std::vector<wchar_t> utf16(wide);
  MultiByteToWideChar(932, 0, text.data(), static_cast<int>(text.size()), utf16.data(), wide);
  int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return text;
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, &out[0], size, nullptr, nullptr);
  return out;
}

}  // namespace platform
}  // namespace velmora
