/*
 * Matches exclusive data, which starts behind the status byte and ends with F7, by its whole
 * length and fixed bytes, so a message cut short or run on is not recognised.
 */
#include "verify/exclusive_messages.h"

#include <cstdint>

namespace velmora::verify {

int MasterVolume(std::string_view d) {
  // The view is given its length because the pattern holds a zero byte, where a plain C string
  // would end. The checksum in d[8] is not compared.
  if (d.size() == 10 && d.substr(0, 7) == std::string_view("\x41\x10\x42\x12\x40\x00\x04", 7) &&
      d[9] == '\xF7')
    return static_cast<uint8_t>(d[7]);
  if (d.size() == 8 && d.substr(0, 6) == std::string_view("\x43\x10\x4C\x00\x00\x04", 6) && d[7] == '\xF7')
    return static_cast<uint8_t>(d[6]);
  return -1;
}

bool IsSystemReset(std::string_view d) {
  // Read as unsigned: where char is signed, F7 is negative and would not equal 0xF7.
  auto at = [&](std::size_t i) { return static_cast<uint8_t>(d[i]); };
  if (d.size() == 5) return at(0) == 0x7E && at(2) == 0x09 && (at(3) == 0x01 || at(3) == 0x03) && at(4) == 0xF7;
  if (d.size() == 10)
    return at(0) == 0x41 && d.substr(2, 6) == std::string_view("\x42\x12\x40\x00\x7F\x00", 6) && at(9) == 0xF7;
  if (d.size() == 8)
    return at(0) == 0x43 && (at(1) & 0xF0) == 0x10 && d.substr(2, 6) == std::string_view("\x4C\x00\x00\x7E\x00\xF7", 6);
  return false;
}

int UniversalVolume(std::string_view d) {
  if (d.size() == 7 && d.substr(0, 5) == std::string_view("\x7F\x7F\x04\x01\x00", 5) && d[6] == '\xF7')
    return static_cast<uint8_t>(d[5]);
  return -1;
}

}  // namespace velmora::verify
