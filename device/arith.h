// The program's 16- and 32-bit arithmetic. The device computes positions,
// steps and counts in 16-bit signed registers and file offsets in 32 bits;
// these helpers give the same wrap-around explicitly (through unsigned
// arithmetic), so no result depends on signed overflow. Every narrowing
// in the program goes through one of them.
#pragma once

#include <cstdint>

// Low 16 bits of v, as a signed value (two's complement wrap).
constexpr int16_t low16s(int64_t v) {
  const uint16_t u = static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu);
  return u >= 0x8000u ? static_cast<int16_t>(static_cast<int32_t>(u) - 0x10000)
                      : static_cast<int16_t>(u);
}

// Low 16 bits of v, unsigned.
constexpr uint16_t low16u(int64_t v) {
  return static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu);
}

// Low 32 bits of v, as a signed value.
constexpr int32_t low32s(int64_t v) {
  const uint32_t u = static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu);
  return u >= 0x80000000u ? static_cast<int32_t>(static_cast<int64_t>(u) - 0x100000000LL)
                          : static_cast<int32_t>(u);
}

// Low eight bits of v.
constexpr uint8_t low8u(int64_t v) {
  return static_cast<uint8_t>(static_cast<uint64_t>(v) & 0xFFu);
}

// 16-bit signed sum, difference, product and negation, wrapping.
constexpr int16_t add16(int16_t a, int16_t b) { return low16s(int32_t{a} + int32_t{b}); }
constexpr int16_t sub16(int16_t a, int16_t b) { return low16s(int32_t{a} - int32_t{b}); }
constexpr int16_t mul16(int16_t a, int16_t b) { return low16s(int32_t{a} * int32_t{b}); }
constexpr int16_t neg16(int16_t a) { return low16s(-int32_t{a}); }

// |a| in 16 bits: |-32768| stays -32768, as on the device.
constexpr int16_t abs16(int16_t a) { return a < 0 ? neg16(a) : a; }

// 16-bit signed division truncating toward zero; the remainder takes the
// dividend's sign. A zero divisor gives 0 (callers never divide by zero;
// this keeps a slip from trapping); -32768 / -1 wraps to -32768.
constexpr int16_t div16(int16_t a, int16_t b) {
  return b == 0 ? int16_t{0} : low16s(int32_t{a} / int32_t{b});
}
constexpr int16_t rem16(int16_t a, int16_t b) {
  return b == 0 ? int16_t{0} : low16s(int32_t{a} % int32_t{b});
}

// Cut to a multiple of 4 by truncation toward zero (123 -> 120, -322 -> -320).
constexpr int16_t trunc4_16(int16_t a) { return sub16(a, rem16(a, 4)); }

// 32-bit signed sum, difference and product, wrapping.
constexpr int32_t add32(int32_t a, int32_t b) { return low32s(int64_t{a} + int64_t{b}); }
constexpr int32_t sub32(int32_t a, int32_t b) { return low32s(int64_t{a} - int64_t{b}); }
constexpr int32_t mul32(int32_t a, int32_t b) { return low32s(int64_t{a} * int64_t{b}); }

// Little-endian fields of byte records and files.
constexpr uint16_t read_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
constexpr uint32_t read_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void write_le16(uint8_t* p, uint16_t v) {
  p[0] = low8u(v);
  p[1] = low8u(v >> 8);
}
inline void write_le32(uint8_t* p, uint32_t v) {
  p[0] = low8u(v);
  p[1] = low8u(v >> 8);
  p[2] = low8u(v >> 16);
  p[3] = low8u(v >> 24);
}
