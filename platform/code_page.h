// Double-byte text: where a character of the system code page begins, where
// a backslash in a path is one, and code page 932 bytes as UTF-8.
// code_page.cpp holds what needs no system; code_page_win32.cpp and
// code_page_posix.cpp the rest.
#ifndef VELMORA_PLATFORM_CODE_PAGE_H
#define VELMORA_PLATFORM_CODE_PAGE_H

#include <cstddef>
#include <string>

namespace velmora {

// True when the byte at `index` (a backslash) stands on its own, false when
// it is the second byte of a double-byte character. Lead bytes are those of
// code page 932 as paths have always been tested, whatever the system: 80
// to 9F and E0 to FF.
bool IsTrueBackslash(const std::string& text, std::size_t index);

namespace platform {

// Whether `b` begins a double-byte character of the system code page:
// IsDBCSLeadByte on Windows (none on code page 1252 or 65001); on POSIX, as
// on a Japanese Windows, 81 to 9F and E0 to FC.
bool IsLeadByte(unsigned char b);

// Code page 932 text (track names, the title) as UTF-8. What is no code
// page 932 character becomes '?', one per byte, on POSIX, and the code
// page's default character U+30FB on Windows.
std::string Cp932ToUtf8(const std::string& text);

}  // namespace platform
}  // namespace velmora

#endif
