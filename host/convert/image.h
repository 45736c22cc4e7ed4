// The pictures the converter passes from step to step: decoded colour,
// the device's grey, and the four levels the panel shows.
#pragma once
#include "host/host_only.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrell::convert {

// Decoded pixels: red, green, blue, alpha a pixel, rows top first.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// The device's grey of each pixel as the weighted sum 11 blue + 59 green
// + 30 red (0 black .. 25500 white; the device's grey value is sum / 100),
// rows top first. Fractional after resizing.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<float> sums;
  float at(int x, int y) const {
    return sums[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
  }
};

// One level a pixel: 0 white, 1 light grey, 2 dark grey, 3 black.
struct LevelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> levels;
  uint8_t at(int x, int y) const {
    return levels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

} // namespace vistrell::convert
