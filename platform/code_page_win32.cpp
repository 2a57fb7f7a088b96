// The code page helpers that differ by system, on Windows.
#include <windows.h>

#include "platform/code_page.h"
#include "platform/utf16_win32.h"

namespace velmora {
namespace platform {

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
  std::wstring utf16(wide, L'\0');
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), size, &utf16[0], wide);
  *utf8 = Utf8(utf16);
  return true;
}

bool Utf8ToCp932(const std::string& utf8, std::string* cp932) {
  cp932->clear();
  if (utf8.empty()) return true;
  const std::wstring utf16 = Utf16(utf8);
  const int wide = static_cast<int>(utf16.size());
  BOOL lost = FALSE;
  int size = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, utf16.data(), wide, nullptr, 0, nullptr, &lost);
  if (size <= 0 || lost) return false;
  cp932->resize(size);
  WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, utf16.data(), wide, &(*cp932)[0], size, nullptr, nullptr);
  return true;
}

}  // namespace platform
}  // namespace velmora
