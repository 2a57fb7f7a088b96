/*
 * Puts parameters, values and events into words and into the fields of a reported difference. The
 * functions are pure and read the packed forms by bit ranges: a parameter number, and an event
 * head with the status above bit 16 and two data bytes below.
 */
#include "verify/difference_names.h"

#include <cstdio>

namespace velmora::verify {

std::string Hex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size() && i < 12; ++i) {
    // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended, which would overflow
    // the two digits.
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", static_cast<uint8_t>(bytes[i]));
    out += buf;
  }
  return bytes.size() > 12 ? out + " ..." : out;
}

std::string ParamName(uint32_t param) {
  if (param < 128) return "controller " + std::to_string(param);
  if (param == kBend) return "pitch bend";
  if (param == kProgram) return "program";
  if (param == kChannelPressure) return "channel pressure";
  // The single parameters are ruled out above, so what is left below kPlain is a key pressure.
  // ParamOf repeats this order of tests.
  if (param < kPlain) return "key pressure of key " + std::to_string(param - kKeyPressure);
  uint32_t number = param & 0x3FFF;
  // The 14-bit number splits into two 7-bit halves: 136 reads 1/8.
  return std::string(param & kNrpn ? "NRPN " : "RPN ") + std::to_string(number >> 7) + "/" +
         std::to_string(number & 0x7F);
}

std::string ValueText(uint32_t param, int value) {
  if (value == kUnset) return "unset";
  if (param < kParameter) return std::to_string(value);
  // A data entry value packs two bytes, where 0xFF marks a half without a value: 0x40FF reads
  // "64/-".
  auto part = [](int v) { return v == 0xFF ? std::string("-") : std::to_string(v); };
  return part(value >> 8) + "/" + part(value & 0xFF);
}

std::string OtherText(const Other& o) {
  const unsigned status = o.head >> 16, a = o.head >> 8 & 0xFF, b = o.head & 0xFF;
  char head[24];
  if (IsSustain(o.head)) {
    std::snprintf(head, sizeof head, "sustain %02X 40 %02X", status, b);
  } else if (IsMeta(o.head)) {
    std::snprintf(head, sizeof head, "meta FF %02X", a);
  } else if (status == 0xF0 || status == 0xF7) {
    std::snprintf(head, sizeof head, "exclusive %02X", status);
  } else {
    std::snprintf(head, sizeof head, "event %02X %02X %02X", status, a, b);
  }
  return o.data.empty() ? std::string(head) : std::string(head) + " " + Hex(o.data);
}

VerifyParam ParamOf(uint32_t param) {
  if (param < 128) return {VerifyParam::kController, static_cast<int>(param)};
  if (param == kBend) return {VerifyParam::kPitchBend, 0};
  if (param == kProgram) return {VerifyParam::kProgram, 0};
  if (param == kChannelPressure) return {VerifyParam::kChannelPressure, 0};
  if (param < kPlain) return {VerifyParam::kKeyPressure, static_cast<int>(param - kKeyPressure)};
  return {param & kNrpn ? VerifyParam::kNrpn : VerifyParam::kRpn, static_cast<int>(param & 0x3FFF)};
}

std::string EventBytes(const Other& o) {
  const unsigned status = o.head >> 16;
  std::string out(1, static_cast<char>(status));
  if (status == 0xFF) {
    out += static_cast<char>(o.head >> 8 & 0xFF);
  } else if (status < 0xF0) {
    out += static_cast<char>(o.head >> 8 & 0xFF);
    // Masking with 0xE0 catches both 0xC0 and 0xD0, the channel messages with a single data byte.
    if ((status & 0xE0) != 0xC0) out += static_cast<char>(o.head & 0xFF);
  }
  return out + o.data;
}


// Channels count from 1, so status 0xB9 gives 10; 0 stands for events of no channel.
int OtherChannel(const Other& o) {
  unsigned status = o.head >> 16;
  return status < 0xF0 ? static_cast<int>(status & 0x0F) + 1 : 0;
}

}  // namespace velmora::verify
