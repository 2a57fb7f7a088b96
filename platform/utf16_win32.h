// UTF-8 inside, UTF-16 at the Win32 seam: every text and path of the
// program is UTF-8, and the Win32 files of platform/, ui/ and cli/ turn it
// into UTF-16 for the wide (W) functions and back.
#ifndef VELMORA_PLATFORM_UTF16_WIN32_H
#define VELMORA_PLATFORM_UTF16_WIN32_H

#include <cstddef>
#include <string>

namespace velmora {
namespace platform {

// What is no UTF-8 (or no UTF-16) becomes U+FFFD.
std::wstring Utf16(const std::string& utf8);
std::string Utf8(const wchar_t* utf16, std::size_t length);
inline std::string Utf8(const std::wstring& utf16) { return Utf8(utf16.data(), utf16.size()); }
// Up to the first zero.
std::string Utf8(const wchar_t* utf16);

}  // namespace platform
}  // namespace velmora

#endif
