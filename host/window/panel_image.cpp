/*
 * Expands screen memory of two bits a pixel into 32-bit colour by looking each pixel up in the
 * four-entry palette that palette_of() makes for the tint.
 */
#include "host/window/panel_image.h"

#include "host/common/png_file.h"
#include "host/platform/screen_memory.h"

namespace vistrell::host {

Palette palette_of(Tint tint) {
  if (tint == Tint::lcd) {
    // A reflective panel: greenish paper, dark olive ink.
    return {0xFFC4CFA1u, 0xFF8B956Du, 0xFF4D533Cu, 0xFF1F2418u};
  }
  Palette p{};
  for (uint8_t level = 0; level < 4; ++level) {
    const uint32_t g = grey_of_level(level);
    p[level] = 0xFF000000u | (g << 16) | (g << 8) | g;
  }
  return p;
}

void convert_panel(const uint8_t* screen, const Palette& palette, uint32_t* pixels,
                   int pitch_pixels) {
  // Four pixels to a byte: 640 / 4 = 160 bytes, and whatever else a row holds is skipped.
  constexpr int visible_bytes = screen_width / 4;
  for (int y = 0; y < screen_height; ++y) {
    const uint8_t* row = screen + static_cast<std::size_t>(y) * screen_row_bytes;
    uint32_t* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch_pixels;
    for (int b = 0; b < visible_bytes; ++b) {
      const uint8_t v = row[b];
      // The lowest bits are the leftmost pixel: 0x1B gives levels 3, 2, 1, 0.
      out[0] = palette[v & 3u];
      out[1] = palette[(v >> 2) & 3u];
      out[2] = palette[(v >> 4) & 3u];
      out[3] = palette[(v >> 6) & 3u];
      out += 4;
    }
  }
}

} // namespace vistrell::host
