// The code page helpers both layers must give, on every code page the Wine
// tests run under: code page 932 to and from UTF-8, UTF-16LE, cutting at
// characters, and the rule by which texts inside MIDI files are shown.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"

namespace velmora::test {
namespace {

TEST(CodePageText, Utf8ToCp932WithoutBestFit) {
  const struct {
    std::string utf8;
    bool fits;
    std::string cp932;
  } cases[] = {
      {"", true, ""},
      {"C:\\MIDI\\a.mid", true, "C:\\MIDI\\a.mid"},
      {u8"表\\曲 ♪.mid", true, "\x95\x5C\x5C\x8B\xC8 \x81\xF4.mid"},
      {u8"ｱ", true, "\xB1"},
      {u8"Für Elise.mid", false, ""},  // no "u" for "ü"
      {u8"\U0001F3B9.mid", false, ""},
  };
  for (const auto& c : cases) {
    std::string cp932;
    EXPECT_EQ(platform::Utf8ToCp932(c.utf8, &cp932), c.fits) << c.utf8;
    if (c.fits) EXPECT_EQ(cp932, c.cp932) << c.utf8;
  }
}

TEST(CodePageText, Utf16LeBothWays) {
  const struct {
    std::string utf8;
    std::string utf16le;
  } cases[] = {
      {"", ""},
      {"a=1\r\n", std::string("a\0=\0" "1\0\r\0\n\0", 10)},
      {u8"ü♪", std::string("\xFC\x00\x6A\x26", 4)},
      {u8"\U0001F3B9", "\x3C\xD8\xB9\xDF"},  // a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16Le(c.utf8), c.utf16le) << c.utf8;
    EXPECT_EQ(Utf16LeToUtf8(c.utf16le), c.utf8) << c.utf8;
  }
  EXPECT_EQ(Utf16LeToUtf8(std::string("\x3C\xD8" "a\0", 4)), u8"\uFFFDa") << "a lone surrogate";
}

TEST(CodePageText, CutToCharactersNeverInsideOne) {
  const std::string name = u8"Für Elise \U0001F3B9";  // the last character is four bytes
  EXPECT_EQ(CutToCharacters(name, 100), name);
  EXPECT_EQ(CutToCharacters(name, 11), name);
  EXPECT_EQ(CutToCharacters(name, 10), u8"Für Elise ");
  EXPECT_EQ(CutToCharacters(name, 2), u8"Fü");
  EXPECT_EQ(CutToCharacters(name, 0), "");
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
