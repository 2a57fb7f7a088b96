// Naming what differs: a parameter, its value and an event that is not
// sound, in the words of the --verify report and as VerifyDifference's fields.
#ifndef VELMORA_VERIFY_DIFFERENCE_NAMES_H
#define VELMORA_VERIFY_DIFFERENCE_NAMES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "verify/heard.h"
#include "verify/verify.h"

namespace velmora::verify {

// Up to 12 bytes in hex, then " ...".
std::string Hex(std::string_view bytes);
// "controller 7", "pitch bend", "key pressure of key 60", "RPN 0/0".
std::string ParamName(uint32_t param);
// A value as a number; of an RPN or NRPN, "msb/lsb" with "-" for a part never set.
std::string ValueText(uint32_t param, int value);
// "sustain B0 40 7F", "meta FF 01 ...", "exclusive F0 ...", "event ...".
std::string OtherText(const Other& o);

VerifyParam ParamOf(uint32_t param);
// The bytes of an event that is not sound.
std::string EventBytes(const Other& o);
// The channel (1-16) of a channel event, 0 of any other.
int OtherChannel(const Other& o);

}  // namespace velmora::verify

#endif
