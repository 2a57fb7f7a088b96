/*
 * Converts text between UTF-8 and UTF-16 by calling the system function twice each way: once to
 * measure, once to fill a string of exactly that size.
 */
#include "platform/utf16_win32.h"

#include <windows.h>

#include <cwchar>

namespace velmora {
namespace platform {

std::wstring Utf16(const std::string& utf8) {
  // The system function treats a zero length as an error, so empty text returns first.
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  // A failed measurement is 0 and yields an empty string.
  std::wstring out(length > 0 ? length : 0, L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &out[0], length);
  return out;
}

std::string Utf8(const wchar_t* utf16, std::size_t length) {
  if (length == 0) return std::string();
  const int size = static_cast<int>(length);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16, size, nullptr, 0, nullptr, nullptr);
  std::string out(bytes > 0 ? bytes : 0, '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, utf16, size, &out[0], bytes, nullptr, nullptr);
  return out;
}

std::string Utf8(const wchar_t* utf16) { return utf16 ? Utf8(utf16, std::wcslen(utf16)) : std::string(); }

}  // namespace platform
}  // namespace velmora
