// Row conversions of the BMP reader: source rows of 1, 4, 8 or 24 bits to
// store bytes of four two-bit levels (leftmost pixel in bits 0-1). Each
// depth has a plain reference and a vector form chosen for the running
// CPU; both give the same bytes.
#pragma once

#include <cstdint>

// Tables a load derives once from the grey map for its rows.
struct row_tables {
  const uint8_t* map;    // the grey map: level of each palette index (8-bit)
  bool plain_levels;     // every map entry is 0-3; the vector forms need it at 4 and 8 bits
  uint8_t pairs[256];    // 4-bit: both levels of a byte, high nibble in bits 0-1
  uint16_t expand[256];  // 1-bit: the two store bytes of a byte, left one low
  uint8_t levels[16];    // 4-bit: level of each index
  uint8_t levels_up[16]; // 4-bit: level of each index, shifted up two bits
  uint8_t nibbles[16];   // 1-bit: store byte of four pixels, flipped as needed
  uint8_t fields[64];    // 8-bit: entry 16 g + n holds in bits 2k-2k+1 the level of
                         // index 64 g + 16 k + n (k = 0-3)
};

// Source bytes of one group (converted together) at `bits` bits: 1 for
// 1 bit, 2 for 4, 4 for 8, 12 for 24.
uint32_t group_bytes_of(uint16_t bits);
// Store bytes of one group: 2 at 1 bit, else 1.
uint32_t group_out_of(uint16_t bits);
// Fills *tables for rows at `bits` bits from the 256-entry grey map.
void make_row_tables(uint16_t bits, const uint8_t* map, row_tables* tables);
// The reference conversion of `groups` groups from src to dst, one group
// at a time.
void convert_row_reference(uint16_t bits, const uint8_t* src, uint8_t* dst, uint32_t groups,
                           const row_tables* tables);
// The same conversion with the widest vectors the CPU has; the groups
// that do not fill a vector go through the reference.
void convert_row(uint16_t bits, const uint8_t* src, uint8_t* dst, uint32_t groups,
                 const row_tables* tables);
// Name of the vector instructions convert_row uses on this CPU.
const char* convert_row_target();

// One vector conversion: the instruction set's name and its steps (the
// groups it converted from the row's start; the caller takes the rest).
struct row_target {
  const char* (*name)();
  uint32_t (*vectors)(uint16_t bits, const uint8_t* src, uint8_t* dst, uint32_t groups,
                      const row_tables* tables);
};
// How many conversions there are, and conversion `index` (best first, the
// last the reference alone), or nullptr when this CPU does not run it. For
// tests that hold each one to the reference.
int16_t row_target_count();
const row_target* row_target_at(int16_t index);
