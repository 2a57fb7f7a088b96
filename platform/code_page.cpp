#include "platform/code_page.h"

namespace velmora {

namespace {
// Wider than code page 932 itself (81-9F, E0-FC), and kept so: the same
// paths keep or get their backslash as they always have.
bool IsCp932LeadByte(unsigned char b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }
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

}  // namespace velmora
