// Drawing on the panel for the shell: attribute words, grey levels,
// rectangles and raster operations on 2-bit pixels in screen memory.
#pragma once
#include "host/host_only.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrell::host {

// Attribute words of a drawing context. A colour word carries a
// brightness 0-7 in bits 8-10 (7 white, 0 black); see docs/shell.md.
struct ContextAttributes {
  uint16_t mode = 0;            // service 72: kept and returned, no effect
  uint16_t brush = 0x700;       // service 73: fill colour of service 66
  uint16_t background = 2;      // service 74: 1 transparent text, else opaque
  uint16_t pen = 0;             // service 75: low byte 1 = no outline, else solid
  uint16_t text_colour = 0x000; // service 77: ink of service 96
};

inline constexpr uint16_t background_transparent = 1;

// At most this many contexts, bitmaps and loaded bits live at a time (each).
inline constexpr std::size_t drawing_object_limit = 256;

// The next free handle of `used` (a map by handle) from `next` on, wrapping
// from 0xFFFF to `first` and never 0; `next` moves past it.
template <class Map> uint16_t claim_handle(const Map& used, uint16_t& next, uint16_t first) {
  auto after = [first](uint16_t h) { return static_cast<uint16_t>(h == 0xFFFF ? first : h + 1); };
  uint16_t handle = next;
  while (used.count(handle) != 0 || handle == 0)
    handle = after(handle);
  next = after(handle);
  return handle;
}
inline constexpr uint16_t pen_none = 1;

// Grey level (0 white .. 3 black) of a colour word.
uint8_t grey_of_colour(uint16_t colour_word);

// Screen memory access: 240 rows of 256 bytes, 640 visible pixels a row.
uint8_t screen_pixel(const uint8_t* screen, int x, int y);
void set_screen_pixel(uint8_t* screen, int x, int y, uint8_t level);

// Fills the rectangle with inclusive corners, clipped to the panel; an
// outline in `outline` when given (>= 0).
void fill_rect(uint8_t* screen, int left, int top, int right, int bottom, uint8_t fill,
               int outline);

// A ternary raster operation applied to each bit of a pixel's level:
// the code's bits 16-23 are the truth table over pattern, source, destination.
uint8_t apply_rop3(uint32_t raster_code, uint8_t pattern, uint8_t source, uint8_t dest);

inline constexpr uint32_t rop_source_copy = 0x00CC0020;
inline constexpr uint32_t rop_source_or_dest = 0x00EE0086;

// A bitmap object of the shell: 2-bit levels, one byte per pixel.
struct ShellBitmap {
  uint16_t format = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> levels; // width * height; empty until bits are set
  uint8_t at(int x, int y) const;
};

// Draws a w x h part of the bitmap (from sx, sy) at (x, y), clipped to the
// panel and to the bitmap.
void blit(uint8_t* screen, int x, int y, int w, int h, const ShellBitmap& bitmap, int sx, int sy,
          uint32_t raster_code, uint8_t pattern);

} // namespace vistrell::host
