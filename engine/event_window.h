// Events read and written straight in the streams' buffers, for a pass's
// fast path: four bytes at a time, variable-length quantities of up to four
// bytes measured, decoded and encoded without a branch on their bytes, and
// selections made without a branch the data could mislead.
#ifndef VELMORA_ENGINE_EVENT_WINDOW_H
#define VELMORA_ENGINE_EVENT_WINDOW_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/byte_stream.h"

namespace velmora {

// An event handled in the buffers reads and writes at most this many bytes
// from the cursors; the fast paths run while both buffers hold that much.
constexpr std::ptrdiff_t kEventReach = 16;

// How many events surely fit in what is left of both buffers, at most
// `most`: an event reads at most 7 bytes and writes at most 8, and both
// cursors stay kEventReach before the ends.
inline int EventsThatFit(const unsigned char* in, const unsigned char* inLimit, const Octet* out,
                         const Octet* outLimit, int most) {
  std::ptrdiff_t fit = std::min((inLimit - in - kEventReach) / 8, (outLimit - out - kEventReach) / 8);
  return static_cast<int>(std::min<std::ptrdiff_t>(fit, most));
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the window reads four bytes as one word");

// Marks the arm of a branch that must stay a branch. Where a cursor walks
// from event to event, a predicted branch on an event's shape lets the
// loads of the next event start at once; the select the compiler would
// make of it instead waits for the loads of this one.
inline void KeepBranch() {
  asm("");
}

// The status of an event whose byte after the delta time is `s`: `s`
// itself (*withStatus 1), or the running status (*withStatus 0).
inline unsigned EventStatus(unsigned s, unsigned running, unsigned* withStatus) {
  if (s >= 0x80) {
    *withStatus = 1;
    return s;
  }
  KeepBranch();
  *withStatus = 0;
  return running;
}

// Bytes p[0..3], p[0] in the low byte.
inline uint32_t Load4(const unsigned char* p) {
  uint32_t bytes;
  std::memcpy(&bytes, p, 4);
  return bytes;
}

inline void Store4(Octet* q, uint32_t bytes) { std::memcpy(q, &bytes, 4); }

// Selects without a branch: `yes` where `condition` holds, else `no`.
template <typename T>
inline T Select(bool condition, T yes, T no) {
  using U = std::make_unsigned_t<T>;
  U mask = static_cast<U>(0) - static_cast<U>(condition);
  return static_cast<T>((static_cast<U>(yes) & mask) | (static_cast<U>(no) & ~mask));
}

// Length 1..4 of the quantity whose first byte is the low byte of `bytes`,
// or 0 when it takes more than four.
inline int QuantityLength(uint32_t bytes) {
  uint32_t last = ~bytes & 0x80808080u;
  return last ? (__builtin_ctz(last) >> 3) + 1 : 0;
}

inline uint32_t QuantityValue(uint32_t bytes, int length) {
  uint32_t y = __builtin_bswap32(bytes << (32 - 8 * length));  // first byte highest
  return (y & 0x7F) | ((y >> 1) & 0x3F80) | ((y >> 2) & 0x1FC000) | ((y >> 3) & 0xFE00000);
}

// The shortest form of a value up to 0FFFFFFF, first byte in the low byte.
inline uint32_t EncodeQuantity(uint32_t value, int* length) {
  int n = (38 - __builtin_clz(value | 1)) / 7;  // 7 bits a byte
  uint32_t y = (value & 0x7F) | ((value << 1) & 0x7F00) | ((value << 2) & 0x7F0000) | ((value << 3) & 0x7F000000);
  y |= 0x80808000u & static_cast<uint32_t>((uint64_t{1} << (8 * n)) - 1);
  *length = n;
  return __builtin_bswap32(y) >> (32 - 8 * n);
}

}  // namespace velmora

#endif
