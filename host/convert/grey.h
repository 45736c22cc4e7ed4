// The device's grey: its formula, its four levels and their thresholds.
#pragma once
#include "host/host_only.h"

#include <array>
#include <cstdint>

#include "host/convert/image.h"

namespace vistrell::convert {

// The weighted sum of the device's grey formula: grey = sum div 100.
constexpr uint32_t grey_sum(uint8_t red, uint8_t green, uint8_t blue) {
  return 11u * blue + 59u * green + 30u * red;
}

// The level the device gives a sum: grey below 80 black (3), below 160
// dark grey (2), below 224 light grey (1), else white (0).
constexpr uint8_t device_level(float sum) {
  return static_cast<uint8_t>(3 - (sum >= 8000.0f) - (sum >= 16000.0f) - (sum >= 22400.0f));
}

// The sum of the shade the panel shows for each level (grey 255, 170, 85
// and 0, the colours a four-grey picture is written with).
constexpr std::array<float, 4> level_shade_sum = {25500.0f, 17000.0f, 8500.0f, 0.0f};
// The same shades as 8-bit grey values.
constexpr std::array<uint8_t, 4> level_shade = {255, 170, 85, 0};

// The grey of each pixel, transparent parts laid over white.
GreyImage grey_of(const RgbaImage& image);

// True when the picture is already in the device's four levels: at most
// one colour (after laying it over white) for each level the device gives.
bool in_four_levels(const RgbaImage& image);

} // namespace vistrell::convert
