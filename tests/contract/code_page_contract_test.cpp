// The code page helpers both layers must give, the Win32 one on code page
// 932 as the Wine tests run it: lead bytes, the backslash of a path, code
// page 932 text as UTF-8, and the rule by which texts inside MIDI files are
// shown.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"

namespace velmora::test {
namespace {

TEST(IsTrueBackslash, LeadBytesBeforeTheBackslash) {
  const struct {
    std::string text;  // the tested byte is its last one
    bool expected;
  } cases[] = {
      {"/tmp/velmtmp0\x5C", true},
      {"\x5C\x95\x5C", false},  // 95 leads, the byte before it does not
      {"\x83\x95\x5C", true},   // 83 95 is one character
      {"\x41\x80\x5C", false},  // 80 counts as a lead byte
      {"\x41\x9F\x5C", false},
      {"\x41\xA0\x5C", true},   // A0 to DF are single-byte
      {"\x41\xDF\x5C", true},
      {"\x41\xE0\x5C", false},
      {"\x41\xFF\x5C", false},  // FD to FF count as lead bytes
      {"\xE0\xFC\x5C", true},
      {"\x5C", true},           // index 0
  };
  for (const auto& c : cases) EXPECT_EQ(IsTrueBackslash(c.text, c.text.size() - 1), c.expected) << c.text;
}

TEST(CodePageLeadBytes, ThoseOfCodePage932) {
  const struct {
    unsigned char byte;
    bool lead;
  } cases[] = {
      {0x00, false}, {0x41, false}, {0x5C, false}, {0x7F, false}, {0x80, false}, {0x81, true},
      {0x95, true},  {0x9F, true},  {0xA0, false}, {0xB1, false}, {0xDF, false}, {0xE0, true},
      {0xFC, true},  {0xFD, false}, {0xFF, false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::IsLeadByte(c.byte), c.lead) << int{c.byte};
}

TEST(CodePageText, Cp932ToUtf8) {
  const struct {
    std::string cp932;
    std::string utf8;
  } cases[] = {
      {"", ""},
      {"Piano ~\\", "Piano ~\\"},             // 5C and 7E stay ASCII, no yen sign or overline
      {"\x83\x73\x83\x41\x83\x6D", u8"ピアノ"},
      {"\x95\x5C\x83\x5C", u8"表ソ"},         // second bytes 5C
      {"\xB1\xDF", u8"ｱﾟ"},                   // half-width katakana
      {"\x87\x40", u8"①"},                    // a code page 932 extension of Shift JIS
  };
  for (const auto& c : cases) {
    std::string utf8;
    EXPECT_TRUE(platform::Cp932ToUtf8(c.cp932, &utf8)) << c.utf8;
    EXPECT_EQ(utf8, c.utf8);
  }
}

TEST(CodePageText, WhatIsNoCp932CharacterIsRefused) {
  for (const std::string cp932 : {"\x80", "\xA0", "\xFD", "\xFF", "Pno\x83", "\x85\x40", "F\xFCr"}) {
    std::string utf8;
    EXPECT_FALSE(platform::Cp932ToUtf8(cp932, &utf8)) << cp932;
  }
}

// Every case on both platforms alike: the CLI and the Windows program show
// a track name the same way wherever they run.
TEST(MidiTextToUtf8, UntilOneRuleFits) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"Piano 1", "Piano 1"},                          // ASCII
      {"", ""},
      {"F\xC3\xBCr Elise \xE2\x99\xAA", u8"Für Elise ♪"},  // UTF-8
      {"\xF0\x9F\x8E\xB9", u8"🎹"},                   // UTF-8 beyond the first plane
      {"\x83\x73\x83\x41\x83\x6D", u8"ピアノ"},        // code page 932
      {"\xB1\xDF", u8"ｱﾟ"},                            // 932 half-width, no UTF-8
      {"F\xFCr", u8"Für"},                             // Latin-1: FC 72 no 932 pair
      {"\x80 \x99", u8"€ ™"},                          // 1252's own 80 to 9F
      {"\xE9t\xE9", u8"été"},                          // E9 74 a 932 pair, the last E9 none
      {"\xC0\x80", u8"À€"},                            // overlong: no UTF-8, 80 no 932
      {"\xED\xA0\x80", u8"í\u00A0€"},                   // a surrogate: no UTF-8, 80 no 932
  };
  for (const auto& c : cases) EXPECT_EQ(MidiTextToUtf8(c.bytes), c.shown) << c.shown;
}

}  // namespace
}  // namespace velmora::test
