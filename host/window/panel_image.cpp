#include "host/window/panel_image.h"

#include "host/common/panel_colours.h"
#include "host/platform/screen_memory.h"

namespace vistrell::host {

Palette palette_of(Tint tint) {
  const PanelColours& colours = tint == Tint::lcd ? lcd_panel_colours : grey_panel_colours;
  Palette p{};
  for (std::size_t level = 0; level < p.size(); ++level)
    p[level] = 0xFF000000u | colours[level];
  return p;
}

void convert_panel(const uint8_t* screen, const Palette& palette, uint32_t* pixels,
                   int pitch_pixels) {
  constexpr int visible_bytes = screen_width / 4;
  for (int y = 0; y < screen_height; ++y) {
    const uint8_t* row = screen + static_cast<std::size_t>(y) * screen_row_bytes;
    uint32_t* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch_pixels;
    for (int b = 0; b < visible_bytes; ++b) {
      const uint8_t v = row[b];
      out[0] = palette[v & 3u];
      out[1] = palette[(v >> 2) & 3u];
      out[2] = palette[(v >> 4) & 3u];
      out[3] = palette[(v >> 6) & 3u];
      out += 4;
    }
  }
}

} // namespace vistrell::host
