// The panel and its screen memory as the handheld lays them out: 240 rows
// of 256 bytes, of which bytes 0-159 show the row's 640 pixels; four 2-bit
// pixels a byte, the leftmost in bits 0-1; level 0 white .. 3 black.
#pragma once

#include <cstdint>

enum : uint16_t {
  SCREEN_WIDTH = 640,         // visible pixels a row
  SCREEN_ROWS = 240,          // panel rows
  SCREEN_ROW_BYTES = 256,     // bytes from one row to the next
  SCREEN_VISIBLE_BYTES = 160, // bytes 0-159 of a row are the 640 visible pixels
  PIXELS_PER_BYTE = 4,
  LEVEL_WHITE = 0,
  LEVEL_BLACK = 3
};
enum : uint32_t { SCREEN_BYTES = 61440 }; // 240 rows of 256 bytes

// Level of pixel `i` (0-3, 0 leftmost) of a packed byte.
constexpr uint8_t pixel_level(uint8_t byte, int i) {
  return static_cast<uint8_t>((byte >> (2 * i)) & 3);
}

// `byte` with pixel `i` (0-3) set to `level` (0-3).
constexpr uint8_t with_pixel_level(uint8_t byte, int i, uint8_t level) {
  const unsigned shift = static_cast<unsigned>(2 * i);
  return static_cast<uint8_t>((byte & ~(3u << shift)) | ((level & 3u) << shift));
}

// A byte of four pixels of one level.
constexpr uint8_t level_byte(uint8_t level) { return static_cast<uint8_t>((level & 3u) * 0x55u); }

// Level of visible pixel (x, y) of a 61440-byte screen; white outside the
// 640 x 240 panel.
constexpr uint8_t screen_level_at(const uint8_t* screen, int x, int y) {
  if (screen == nullptr || x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_ROWS) return 0;
  return pixel_level(screen[y * SCREEN_ROW_BYTES + x / PIXELS_PER_BYTE], x % PIXELS_PER_BYTE);
}
