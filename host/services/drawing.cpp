/*
 * Reads and writes 2-bit grey levels in the packed screen and draws filled rectangles and bitmaps
 * on it. Both drawing routines clip first and then go through set_screen_pixel for each pixel;
 * blit also reads the pixel already there and lets apply_rop3 combine it with source and pattern.
 */
#include "host/services/drawing.h"

#include <algorithm>

#include "device/geometry.h"

namespace vistrell::host {

namespace {
constexpr int panel_width = 640;
constexpr int panel_height = 240;
constexpr int row_bytes = 256;
} // namespace

uint8_t grey_of_colour(uint16_t colour_word) {
  // Only bits 8 to 10 count. Brightness 6 gives (6 * 1 + 7) / 14 = 0, white like 7.
  const int brightness = (colour_word >> 8) & 7;
  // 7 -> 0 (white), 5-4 -> 1, 3-2 -> 2, 1-0 -> 3 (black), rounded evenly.
  return static_cast<uint8_t>((6 * (7 - brightness) + 7) / 14);
}

uint8_t screen_pixel(const uint8_t* screen, int x, int y) {
  if (x < 0 || y < 0 || x >= panel_width || y >= panel_height) return 0;
  return pixel_level(screen[y * row_bytes + x / 4], x % 4);
}

void set_screen_pixel(uint8_t* screen, int x, int y, uint8_t level) {
  if (x < 0 || y < 0 || x >= panel_width || y >= panel_height) return;
  uint8_t& byte = screen[y * row_bytes + x / 4];
  byte = with_pixel_level(byte, x % 4, level);
}

void fill_rect(uint8_t* screen, int left, int top, int right, int bottom, uint8_t fill,
               int outline) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // The loops run over the clipped limits while `edge` compares with the unclipped sides: with
  // left -5 the fill starts at column 0 and no left outline appears there.
  const int x0 = std::max(left, 0), x1 = std::min(right, panel_width - 1);
  const int y0 = std::max(top, 0), y1 = std::min(bottom, panel_height - 1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const bool edge = x == left || x == right || y == top || y == bottom;
      set_screen_pixel(screen, x, y, outline >= 0 && edge ? static_cast<uint8_t>(outline) : fill);
    }
  }
}

uint8_t apply_rop3(uint32_t raster_code, uint8_t pattern, uint8_t source, uint8_t dest) {
  const uint32_t table = (raster_code >> 16) & 0xFF;
  uint8_t out = 0;
  for (int bit = 0; bit < 2; ++bit) {
    const uint32_t p = (pattern >> bit) & 1u, s = (source >> bit) & 1u, d = (dest >> bit) & 1u;
    // The three bits pick one entry of the truth table. Raster code 0x00CC0020 has table 0xCC,
    // whose set bits 2, 3, 6 and 7 are those with s = 1, so it copies the source.
    const uint32_t index = (p << 2) | (s << 1) | d;
    out = static_cast<uint8_t>(out | (((table >> index) & 1u) << bit));
  }
  return out;
}

uint8_t ShellBitmap::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height || levels.empty()) return 0;
  return levels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
}

void blit(uint8_t* screen, int x, int y, int w, int h, const ShellBitmap& bitmap, int sx, int sy,
          uint32_t raster_code, uint8_t pattern) {
  // Only the part that lies inside both the bitmap and the panel is touched.
  const int i0 = std::max({0, -sx, -x});
  // With x = 630 and w = 20, i1 is at most 640 - 630 = 10. Without an overlap i1 does not exceed
  // i0 and the loop does not run.
  const int i1 = std::min({w, bitmap.width - sx, panel_width - x});
  const int j0 = std::max({0, -sy, -y});
  const int j1 = std::min({h, bitmap.height - sy, panel_height - y});
  for (int j = j0; j < j1; ++j) {
    for (int i = i0; i < i1; ++i) {
      const uint8_t s = bitmap.at(sx + i, sy + j);
      const uint8_t d = screen_pixel(screen, x + i, y + j);
      set_screen_pixel(screen, x + i, y + j, apply_rop3(raster_code, pattern, s, d));
    }
  }
}

} // namespace vistrell::host
