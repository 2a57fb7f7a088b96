/*
 * Converts UTF-8 to UTF-16LE and back, cuts UTF-8 between characters and brings MIDI text of
 * unstated encoding to UTF-8. The UTF-16 conversion and the cut both step through NextCodePoint,
 * which leaves the strict check of each sequence to IsNonAsciiUtf8. Malformed sequences and lone
 * surrogates do not stop a conversion: they become U+FFFD.
 */
#include "platform/code_page.h"

namespace velmora {

namespace {
// Well-formed UTF-8 (no overlong form, no surrogate, nothing above
// U+10FFFF) holding at least one byte above 7F.
bool IsNonAsciiUtf8(const std::string& text) {
  bool nonAscii = false;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    nonAscii = true;
    std::size_t length = Utf8SequenceLength(b);
    // Checked before any later byte is read, so a sequence cut off by the end of the text is
    // refused.
    if (length == 0 || i + length > text.size()) return false;
    unsigned char second = static_cast<unsigned char>(text[i + 1]);
    unsigned char low = 0x80, high = 0xBF;
    // E0 9F BF would spell 7FF, which fits two bytes; ED A0 80 would be the surrogate D800, and F4
    // 90 80 80 would be 110000.
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (!IsUtf8Continuation(static_cast<unsigned char>(text[i + k]))) return false;
    }
    i += length;
  }
  return nonAscii;
}

void AppendUtf8(char32_t c, std::string* out) {
  if (c >= 0x10000) {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point at `*i` of UTF-8 text, moving `*i` past it; U+FFFD and
// one byte for what is no UTF-8.
char32_t NextCodePoint(const std::string& text, std::size_t* i) {
  const unsigned char b = static_cast<unsigned char>(text[*i]);
  const std::size_t length = Utf8SequenceLength(b);
  if (length == 1) return text[(*i)++] & 0x7F;
  // substr stops at the end of the text, so a cut-off sequence arrives short and fails the check.
  if (length == 0 || !IsNonAsciiUtf8(text.substr(*i, length))) {
    ++*i;
    return 0xFFFD;
  }
  // The mask drops the length bits of the lead byte: E2 82 AC gives 2, then 82, then 20AC.
  char32_t c = b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (text[*i + k] & 0x3F);
  *i += length;
  return c;
}

// Windows-1252 as Windows reads it: 80 to 9F as this table, the five bytes
// it leaves unassigned as the control characters of the same value, the
// rest as Latin-1.
std::string Cp1252ToUtf8(const std::string& text) {
  static constexpr char16_t k80To9F[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  std::string out;
  for (unsigned char b : text) AppendUtf8(b >= 0x80 && b <= 0x9F ? k80To9F[b - 0x80] : b, &out);
  return out;
}
}  // namespace

std::string Utf8ToUtf16Le(const std::string& utf8) {
  std::string out;
  auto unit = [&out](char32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = NextCodePoint(utf8, &i);
    if (c >= 0x10000) {
      // U+1F600 less 10000 is F600: its upper ten bits give D83D, its lower ten DE00.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

std::string Utf16LeToUtf8(const std::string& utf16le) {
  std::string out;
  auto unitAt = [&utf16le](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(utf16le[i]) |
                                 static_cast<unsigned char>(utf16le[i + 1]) << 8);
  };
  // An odd last byte makes no unit and is dropped.
  for (std::size_t i = 0; i + 1 < utf16le.size(); i += 2) {
    char32_t c = unitAt(i);
    // The size is tested before the second unit is read; a high surrogate at the end falls through
    // to U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < utf16le.size() && unitAt(i + 2) >= 0xDC00 &&
        unitAt(i + 2) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(c, &out);
  }
  return out;
}

// A byte that is no UTF-8 counts as one character and is kept as it is.
std::string CutToCharacters(const std::string& text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < text.size(); ++n) NextCodePoint(text, &i);
  return text.substr(0, i);
}

// The order matters: Windows-1252 gives every byte a character and so can only come last. Pure
// ASCII fails the first test and goes on to the second.
std::string MidiTextToUtf8(const std::string& bytes) {
  if (IsNonAsciiUtf8(bytes)) return bytes;
  std::string utf8;
  if (platform::Cp932ToUtf8(bytes, &utf8)) return utf8;
  return Cp1252ToUtf8(bytes);
}

}  // namespace velmora
