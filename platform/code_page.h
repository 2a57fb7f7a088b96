// Double-byte text: where a character of the system code page begins, where
// a backslash in a path is one, code page 932 bytes as UTF-8, and the one
// rule by which texts inside MIDI files are shown. code_page.cpp holds what
// needs no system; code_page_win32.cpp and code_page_posix.cpp the rest.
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

// A text inside a MIDI file (a track name, the title) as UTF-8 for display:
// valid UTF-8 with a byte above 7F is taken as UTF-8; otherwise valid code
// page 932 as code page 932; otherwise as Windows-1252. The file's bytes
// are never changed by it.
std::string MidiTextToUtf8(const std::string& bytes);

namespace platform {

// Whether `b` begins a double-byte character of the system code page:
// IsDBCSLeadByte on Windows (none on code page 1252 or 65001); on POSIX, as
// on a Japanese Windows, 81 to 9F and E0 to FC.
bool IsLeadByte(unsigned char b);

// Code page 932 text as UTF-8 into `utf8`; false, `utf8` undefined, when a
// byte or pair is no code page 932 character (80, A0, FD to FF, a lead
// byte at the end, an unassigned pair).
bool Cp932ToUtf8(const std::string& text, std::string* utf8);

}  // namespace platform
}  // namespace velmora

#endif
