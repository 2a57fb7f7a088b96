#include "platform/code_page.h"

namespace velmora {

namespace {
// Wider than code page 932 itself (81-9F, E0-FC), and kept so: the same
// paths keep or get their backslash as they always have.
bool IsCp932LeadByte(unsigned char b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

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
    std::size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    unsigned char second = static_cast<unsigned char>(text[i + 1]);
    unsigned char low = 0x80, high = 0xBF;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return nonAscii;
}

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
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

bool IsTrueBackslash(const std::string& text, std::size_t index) {
  if (index == 0) return true;
  unsigned char tested = static_cast<unsigned char>(text[index]);
  if (tested >= 0x80) return false;
  unsigned char b1 = static_cast<unsigned char>(text[index - 1]);
  if (!IsCp932LeadByte(b1)) return true;
  // With no byte before b1, b1 cannot end an earlier double-byte character:
  // it leads one whose second byte is the tested one.
  if (index < 2) return false;
  unsigned char b2 = static_cast<unsigned char>(text[index - 2]);
  return IsCp932LeadByte(b2);
}

std::string MidiTextToUtf8(const std::string& bytes) {
  if (IsNonAsciiUtf8(bytes)) return bytes;
  std::string utf8;
  if (platform::Cp932ToUtf8(bytes, &utf8)) return utf8;
  return Cp1252ToUtf8(bytes);
}

}  // namespace velmora
