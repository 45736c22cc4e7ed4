// The image store: four far banks holding the current picture at two bits
// per pixel, plus the grey map and the scratch buffer of the BMP reader.
// Everything is reserved once at start-up and held until exit.
#include "images/image_store.h"

#include <cstddef>

#include "device/platform.h"

#include "device/forbidden.h"

uint8_t* banks[STORE_BANKS] = {nullptr, nullptr, nullptr,
                               nullptr}; // the four banks; null when not held
int32_t bank_rows = 0;                   // 256-byte rows per bank: 252, 240, or 0 when not reserved
uint8_t* grey_map = nullptr;             // grey level of each palette index of the current BMP
uint8_t* scratch_buffer = nullptr;       // one source row read in one request; null when none
int16_t scratch_size = 0;                // bytes of scratch_buffer: 12288, 9216, 6144, 3072 or 0
uint16_t image_width = 0;                // stored width of the current picture in pixels
uint16_t image_height = 0;               // stored height of the current picture in rows

namespace {

enum : int32_t {
  FIRST_BANK_ROWS = 252, // tried first: 64512 bytes a bank
  LAST_BANK_ROWS = 240,  // tried second: 61440 bytes a bank
  BANK_ROWS_STEP = 12,   // keeps bank_rows a multiple of every row width
  GREY_MAP_BYTES = 256
};
enum : int16_t {
  FIRST_SCRATCH = 12288, // the used part of any row up to 4096 pixels at 24 bits
  SCRATCH_STEP = 3072
};

// Frees the banks that are held and clears all four pointers.
void free_banks() {
  for (uint8_t*& bank : banks) {
    far_free(bank);
    bank = nullptr;
  }
}

} // namespace

// Reserves the grey map, four banks of 252 rows (else 240) and the largest
// scratch buffer of 12288, 9216, 6144 or 3072 bytes that still fits.
// 0 when the banks are held (with or without scratch), -1 otherwise.
int16_t reserve_image_store() {
  scratch_buffer = nullptr;
  scratch_size = 0;
  bank_rows = 0;

  grey_map = static_cast<uint8_t*>(far_alloc(GREY_MAP_BYTES));
  if (grey_map == nullptr) return -1;

  bool held = false;
  for (bank_rows = FIRST_BANK_ROWS; bank_rows >= LAST_BANK_ROWS; bank_rows -= BANK_ROWS_STEP) {
    const uint32_t bytes = static_cast<uint32_t>(bank_rows) * ROW_UNIT_BYTES;
    held = true;
    for (uint8_t*& bank : banks) {
      bank = static_cast<uint8_t*>(far_alloc(bytes));
      if (bank == nullptr) {
        held = false;
        break;
      }
    }
    if (held) break;
    free_banks();
  }
  if (!held) {
    bank_rows = 0; // the grey map stays held until the release
    return -1;
  }

  // The banks come first; the scratch buffer takes what memory is left.
  for (scratch_size = FIRST_SCRATCH; scratch_size > 0;) {
    scratch_buffer = static_cast<uint8_t*>(far_alloc(static_cast<uint32_t>(scratch_size)));
    if (scratch_buffer != nullptr) break;
    scratch_size = static_cast<int16_t>(scratch_size - SCRATCH_STEP);
    if (scratch_size <= 0) scratch_size = 0;
  }
  return 0;
}

// Frees every block the reservation holds and clears the pointers; safe to
// call twice or after a failed reservation. bank_rows and scratch_size stay.
int16_t release_image_store() {
  free_banks();
  far_free(grey_map);
  grey_map = nullptr;
  far_free(scratch_buffer);
  scratch_buffer = nullptr;
  return 0;
}

// Writes image_width to *width and image_height to *height.
void get_image_size(uint16_t* width, uint16_t* height) {
  *width = image_width;
  *height = image_height;
}

// Row units of a stored row for a picture `width` pixels wide: 1-4.
int16_t row_units_of(uint16_t width) {
  if (width == 0) return 1; // no picture: the narrowest row
  const int32_t units = (static_cast<int32_t>(width) - 1) / ROW_UNIT_PIXELS + 1;
  return static_cast<int16_t>(units > STORE_BANKS ? STORE_BANKS : units);
}

// Rows of `row_units` units in each bank; 0 when no store is reserved.
int16_t rows_per_bank_of(int16_t row_units) { return static_cast<int16_t>(bank_rows / row_units); }

// Address of stored row `row` at `row_units` units a row (row below the
// capacity of four banks).
uint8_t* stored_row_address(int32_t row, int16_t row_units) {
  const int32_t per_bank = rows_per_bank_of(row_units);
  const int32_t bank = row / per_bank;
  const int32_t offset = (row % per_bank) * row_units * ROW_UNIT_BYTES;
  return banks[bank] + offset;
}
