// The panel as the window shows it: 640 x 240 pixels of 32-bit colour
// (SDL_PIXELFORMAT_ARGB8888) from the four grey levels of screen memory.
#pragma once
#include "host/host_only.h"

#include <array>
#include <cstdint>

#include "host/window/window_options.h"

namespace vistrell::host {

using Palette = std::array<uint32_t, 4>; // ARGB of levels 0 (white) .. 3 (black)

Palette palette_of(Tint tint);

// Converts the visible part (bytes 0-159 of each of the 240 rows) into
// `pixels`, 240 rows of `pitch_pixels` 32-bit pixels.
void convert_panel(const uint8_t* screen, const Palette& palette, uint32_t* pixels,
                   int pitch_pixels);

} // namespace vistrell::host
