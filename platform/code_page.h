// Texts in other encodings than the program's UTF-8: code page 932 (texts
// inside MIDI files, older settings files), Windows-1252, UTF-16LE (settings
// files kept in Unicode), and the one rule by which texts inside MIDI files
// are shown. code_page.cpp holds what needs no system; code_page_win32.cpp
// and code_page_posix.cpp the rest.
#ifndef VELMORA_PLATFORM_CODE_PAGE_H
#define VELMORA_PLATFORM_CODE_PAGE_H

#include <cstddef>
#include <string>

namespace velmora {

// A text inside a MIDI file (a track name, the title) as UTF-8 for display:
// valid UTF-8 with a byte above 7F is taken as UTF-8; otherwise valid code
// page 932 as code page 932; otherwise as Windows-1252. The file's bytes
// are never changed by it.
std::string MidiTextToUtf8(const std::string& bytes);

// UTF-8 as UTF-16LE bytes and back, for settings files kept in Unicode;
// what is no UTF-8 or UTF-16 becomes U+FFFD.
std::string Utf8ToUtf16Le(const std::string& utf8);
std::string Utf16LeToUtf8(const std::string& utf16le);

// The length of the UTF-8 sequence that the byte `lead` starts: 1 to 4, or
// 0 for a byte that starts none (a continuation byte, C0, C1, F5 to FF).
constexpr std::size_t Utf8SequenceLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}
// A byte inside a UTF-8 sequence, after its first.
constexpr bool IsUtf8Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// `text` cut to at most `count` characters (code points), never inside one.
std::string CutToCharacters(const std::string& text, std::size_t count);

namespace platform {

// Code page 932 text as UTF-8 into `utf8`; false, `utf8` undefined, when a
// byte or pair is no code page 932 character (80, A0, FD to FF, a lead
// byte at the end, an unassigned pair).
bool Cp932ToUtf8(const std::string& text, std::string* utf8);
// UTF-8 as code page 932 into `cp932`; false when a character has no code
// page 932 form (no best fit: "ü" is no "u").
bool Utf8ToCp932(const std::string& utf8, std::string* cp932);

}  // namespace platform
}  // namespace velmora

#endif
