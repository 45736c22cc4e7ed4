// The reference row conversions of the BMP reader and the per-load tables
// that they and the vector forms (convert_vectors.h) share.
#include "images/convert.h"

#include "device/arith.h"
#include "images/bmp.h"

#include "device/forbidden.h"

namespace {

// The weighted channels of the grey formula, 11 blue + 59 green + 30 red,
// as tables: their sum divided by 100 is the grey value 0-255.
struct channel_weights {
  uint16_t blue[256];  // 11 x value
  uint16_t green[256]; // 59 x value
  uint16_t red[256];   // 30 x value
};
constexpr channel_weights make_weights() {
  channel_weights w{};
  for (uint16_t v = 0; v < 256; ++v) {
    w.blue[v] = static_cast<uint16_t>(11 * v);
    w.green[v] = static_cast<uint16_t>(59 * v);
    w.red[v] = static_cast<uint16_t>(30 * v);
  }
  return w;
}
constexpr channel_weights weights = make_weights(); // tables of the grey formula

// Grey level of a weighted sum: grey = sum div 100 below 80 is black (3),
// below 160 dark grey (2), below 224 light grey (1), else white (0).
// Comparing the sum with 100 x each bound gives the same answer.
inline uint8_t level_of_sum(uint32_t sum) {
  return static_cast<uint8_t>(3u - static_cast<uint32_t>(sum >= 8000u) -
                              static_cast<uint32_t>(sum >= 16000u) -
                              static_cast<uint32_t>(sum >= 22400u));
}
inline uint8_t level_of_bgr(const uint8_t* p) {
  return level_of_sum(uint32_t{weights.blue[p[0]]} + weights.green[p[1]] + weights.red[p[2]]);
}

// Converts `groups` groups of four 24-bit pixels into store bytes.
void convert_24(const uint8_t* src, uint8_t* dst, uint32_t groups) {
  for (uint32_t g = 0; g < groups; ++g, src += 12) {
    dst[g] = static_cast<uint8_t>(level_of_bgr(src) | (level_of_bgr(src + 3) << 2) |
                                  (level_of_bgr(src + 6) << 4) | (level_of_bgr(src + 9) << 6));
  }
}

// Converts `groups` groups of four palette indices through the grey map.
void convert_8(const uint8_t* src, uint8_t* dst, uint32_t groups, const uint8_t* map) {
  for (uint32_t g = 0; g < groups; ++g, src += 4) {
    dst[g] = static_cast<uint8_t>(map[src[0]] | (map[src[1]] << 2) | (map[src[2]] << 4) |
                                  (map[src[3]] << 6));
  }
}

// Converts `groups` pairs of 4-bit bytes; `pairs` gives the two levels of a
// byte (high nibble first) already packed into four bits.
void convert_4(const uint8_t* src, uint8_t* dst, uint32_t groups, const uint8_t* pairs) {
  for (uint32_t g = 0; g < groups; ++g, src += 2) {
    dst[g] = static_cast<uint8_t>(pairs[src[0]] | (pairs[src[1]] << 4));
  }
}

// Converts `groups` bytes of eight 1-bit pixels into two store bytes each;
// `expand` gives both bytes of a source byte, the left one in the low half.
void convert_1(const uint8_t* src, uint8_t* dst, uint32_t groups, const uint16_t* expand) {
  for (uint32_t g = 0; g < groups; ++g) {
    const uint16_t both = expand[src[g]];
    dst[2 * g] = low8u(both);
    dst[2 * g + 1] = low8u(both >> 8);
  }
}

} // namespace

// Source bytes converted together at `bits` bits (24 for anything else).
uint32_t group_bytes_of(uint16_t bits) {
  switch (bits) {
  case 1:
    return 1;
  case 4:
    return 2;
  case 8:
    return 4;
  default:
    return 12;
  }
}

// Store bytes a group gives: eight 1-bit pixels make two, the rest one.
uint32_t group_out_of(uint16_t bits) { return bits == 1 ? 2 : 1; }

// Fills the tables of `bits` bits from `map` (256 levels); the other
// depths' tables are left as they are.
void make_row_tables(uint16_t bits, const uint8_t* map, row_tables* tables) {
  tables->map = map;
  tables->plain_levels = true;
  for (uint32_t i = 0; i < 256; ++i) {
    if (map[i] > 3) tables->plain_levels = false;
  }
  if (bits == 4) {
    for (uint32_t b = 0; b < 256; ++b) {
      tables->pairs[b] = static_cast<uint8_t>(map[b >> 4] | (map[b & 15] << 2));
    }
    for (uint32_t i = 0; i < 16; ++i) {
      tables->levels[i] = map[i];
      tables->levels_up[i] = static_cast<uint8_t>(map[i] << 2);
    }
  } else if (bits == 1) {
    // A white entry 0 means clear bits are white: the table's levels flip.
    const uint8_t flip = map[0] == 0 ? 0xFF : 0x00;
    for (uint32_t b = 0; b < 256; ++b) {
      tables->expand[b] = static_cast<uint16_t>((nibble_expand[b >> 4] ^ flip) |
                                                ((nibble_expand[b & 15] ^ flip) << 8));
    }
    for (uint32_t i = 0; i < 16; ++i)
      tables->nibbles[i] = static_cast<uint8_t>(nibble_expand[i] ^ flip);
  } else if (bits == 8) {
    for (uint32_t e = 0; e < 64; ++e) {
      const uint32_t g = e / 16;
      const uint32_t n = e % 16;
      uint32_t entry = 0;
      for (uint32_t k = 0; k < 4; ++k)
        entry |= (map[64 * g + 16 * k + n] & 3u) << (2 * k);
      tables->fields[e] = static_cast<uint8_t>(entry);
    }
  }
}

// Converts `groups` groups one at a time through the tables of `bits`.
void convert_row_reference(uint16_t bits, const uint8_t* src, uint8_t* dst, uint32_t groups,
                           const row_tables* tables) {
  switch (bits) {
  case 1:
    convert_1(src, dst, groups, tables->expand);
    break;
  case 4:
    convert_4(src, dst, groups, tables->pairs);
    break;
  case 8:
    convert_8(src, dst, groups, tables->map);
    break;
  default:
    convert_24(src, dst, groups);
    break;
  }
}
