// The code page helpers that differ by system, on Windows.
#include <windows.h>

#include <vector>

#include "platform/code_page.h"

namespace velmora {
namespace platform {

bool IsLeadByte(unsigned char b) { return IsDBCSLeadByte(b) != 0; }

namespace {
// Single bytes Windows' table takes although code page 932 gives them no
// character (80, A0, FD to FF): refused, as on POSIX.
bool HasStrayByte(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ++i;
    else if (b == 0x80 || b == 0xA0 || b >= 0xFD) return true;
  }
  return false;
}
}  // namespace

bool Cp932ToUtf8(const std::string& text, std::string* utf8) {
  utf8->clear();
  if (text.empty()) return true;
  if (HasStrayByte(text)) return false;
  const int size = static_cast<int>(text.size());
  int wide = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (wide <= 0) return false;
  std::vector<wchar_t> utf16(wide);
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), size, utf16.data(), wide);
  int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return false;
  utf8->resize(length);
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, &(*utf8)[0], length, nullptr, nullptr);
  return true;
}

}  // namespace platform
}  // namespace velmora
