#include "host/convert/grey.h"

#include <cstddef>
#include <optional>

namespace vistrell::convert {
namespace {

// A channel laid over white by its alpha; exact for an opaque pixel.
float over_white(uint8_t channel, uint8_t alpha) {
  if (alpha == 255) return channel;
  return (float(channel) * float(alpha) + 255.0f * float(255 - alpha)) / 255.0f;
}

float sum_of(const uint8_t* rgba) {
  return 11.0f * over_white(rgba[2], rgba[3]) + 59.0f * over_white(rgba[1], rgba[3]) +
         30.0f * over_white(rgba[0], rgba[3]);
}

} // namespace

GreyImage grey_of(const RgbaImage& image) {
  GreyImage grey{image.width, image.height, {}};
  const std::size_t count =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  grey.sums.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    grey.sums[i] = sum_of(&image.pixels[4 * i]);
  return grey;
}

bool in_four_levels(const RgbaImage& image) {
  std::optional<float> colour_of_level[4];
  const std::size_t count =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  // Colours are told apart by their sum: two colours of one sum give one
  // level whatever is done with them.
  for (std::size_t i = 0; i < count; ++i) {
    const float sum = sum_of(&image.pixels[4 * i]);
    std::optional<float>& seen = colour_of_level[device_level(sum)];
    if (!seen) {
      seen = sum;
    } else if (*seen != sum) {
      return false;
    }
  }
  return true;
}

} // namespace vistrell::convert
