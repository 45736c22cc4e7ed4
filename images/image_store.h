// The image store: the current picture at two bits per pixel in four far
// banks, with the grey map and scratch buffer that the BMP loader uses.
#pragma once

#include <cstdint>

enum : uint16_t {
  STORE_BANKS = 4,
  ROW_UNIT_PIXELS = 1024, // a stored row is 1-4 row units long
  ROW_UNIT_BYTES = 256,
  MAX_STORED_WIDTH = 4096
};

extern uint8_t* banks[STORE_BANKS]; // the four banks; nullptr when not held
extern int32_t bank_rows;           // rows of 256 bytes in each bank: 252, 240, or 0
extern uint8_t* grey_map;           // 256 grey levels, one a palette index
extern uint8_t* scratch_buffer;     // one source row, read in one request; may be nullptr
extern int16_t scratch_size;        // 12288, 9216, 6144, 3072 or 0
extern uint16_t image_width;        // stored width of the current picture; 0 before the first
extern uint16_t image_height;       // stored height of the current picture; 0 before the first

// Reserves the grey map, the four banks (252 rows each, else 240) and the
// largest scratch buffer that fits; 0 on success, -1 without banks.
int16_t reserve_image_store();
// Frees whatever the reservation holds and clears the pointers; 0 always.
int16_t release_image_store();
// Writes the stored picture's width and height.
void get_image_size(uint16_t* width, uint16_t* height);
// Row units of a stored width: ((width - 1) div 1024) + 1, at most 4.
int16_t row_units_of(uint16_t width);
// Rows of `row_units` units that one bank holds: bank_rows div row_units.
int16_t rows_per_bank_of(int16_t row_units);
// First byte of stored picture row `row` at `row_units` units a row:
// bank row div rows_per_bank, offset (row mod rows_per_bank) x units x 256.
// Callers pass rows below the row capacity (4 x rows_per_bank).
uint8_t* stored_row_address(int32_t row, int16_t row_units);
