/*
 * Decides how large a picture becomes, resamples its grey to that size, and says why the image
 * store would refuse a size. store_refusal measures a size with rows_for and, when it is too wide
 * or too tall, has largest_fit search for a replacement through target_size. Source sides must be
 * above zero, since target_size divides by them. No state is kept between calls.
 */
#include "host/convert/resize.h"

#include <algorithm>
#include <cmath>
#include <stb_image_resize.h>

namespace vistrell::convert {
namespace {

constexpr int unit_pixels = 1024;
constexpr int banks = 4;
constexpr int min_width = 4; // narrower pictures store no byte at all

// A 4000 x 10 picture asked for at width 100 would get 0.25 rows, which rounds to 0; the floor of
// 1 keeps one row.
int scaled(int side, double factor) {
  return std::max(1, static_cast<int>(std::lround(side * factor)));
}

// The largest size of `size`'s proportions that the store holds whole.
Size largest_fit(Size size, StoreShape store) {
  Size best{0, 0};
  // Wider rows leave room for fewer of them, so each unit count is tried. With 252 bank rows, 4000
  // x 1000 gives 1024 x 256, 2016 x 504, 1344 x 336 and 1008 x 252; the second has the largest
  // area and wins.
  for (int units = 1; units <= banks; ++units) {
    Size box{units * unit_pixels, store.rows_for(units * unit_pixels)};
    // The size --width gives for the box's width, never growing; rounding
    // may leave a row too many, so step down until it fits.
    const int boxed = std::min(size.width, target_size(size, SizeRequest{{}, {}, box}).width);
    Size s = target_size(size, SizeRequest{boxed, {}, {}});
    while (s.width > 1 && s.height > store.rows_for(s.width)) {
      s = target_size(size, SizeRequest{s.width - 1, {}, {}});
    }
    if (s.height <= store.rows_for(s.width) &&
        s.width * int64_t{s.height} > best.width * int64_t{best.height}) {
      best = s;
    }
  }
  return best;
}

} // namespace

Size target_size(Size source, const SizeRequest& request) {
  if (request.fit) {
    const double factor = std::min(double(request.fit->width) / source.width,
                                   double(request.fit->height) / source.height);
    return {std::min(request.fit->width, scaled(source.width, factor)),
            std::min(request.fit->height, scaled(source.height, factor))};
  }
  if (request.width && request.height) return {*request.width, *request.height};
  if (request.width)
    return {*request.width, scaled(source.height, double(*request.width) / source.width)};
  if (request.height)
    return {scaled(source.width, double(*request.height) / source.height), *request.height};
  return source;
}

GreyImage resized(const GreyImage& grey, Size size) {
  if (size == Size{grey.width, grey.height}) return grey;
  GreyImage out{size.width, size.height,
                std::vector<float>(static_cast<std::size_t>(size.width) *
                                   static_cast<std::size_t>(size.height))};
  // Strides of 0 mean tightly packed rows, and the linear colour space keeps the weighted sums
  // from being gamma-converted.
  stbir_resize_float_generic(grey.sums.data(), grey.width, grey.height, 0, out.sums.data(),
                             size.width, size.height, 0, 1, STBIR_ALPHA_CHANNEL_NONE, 0,
                             STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR,
                             nullptr);
  // The sharper filters overshoot at edges; the grey stays within its range.
  for (float& s : out.sums)
    s = std::clamp(s, 0.0f, 25500.0f);
  return out;
}

int StoreShape::rows_for(int width) const {
  // The width is rounded up to whole units: with 252 bank rows, 1024 takes one and leaves 1008
  // rows, 1025 takes two and leaves 504.
  const int units = std::clamp((width - 1) / unit_pixels + 1, 1, banks);
  return banks * (bank_rows / units);
}

std::optional<std::string> store_refusal(Size size, StoreShape store) {
  const std::string is =
      std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
  if (size.width < min_width) {
    return is + ", narrower than the " + std::to_string(min_width) +
           " pixels the device shows at least; use --width " + std::to_string(min_width);
  }
  // Checked apart from the rows because rows_for stops at four units: 5000 x 200 would pass its
  // limit of 252.
  const bool too_wide = size.width > max_store_width;
  if (!too_wide && size.height <= store.rows_for(size.width)) return std::nullopt;
  const Size fit = largest_fit(size, store);
  const std::string fix = "; use --width " + std::to_string(fit.width) + " (gives " +
                          std::to_string(fit.width) + " x " + std::to_string(fit.height) + ")";
  if (too_wide)
    return is + ", wider than the " + std::to_string(max_store_width) + " the device stores" + fix;
  return is + ", taller than the " + std::to_string(store.rows_for(size.width)) +
         " rows the store holds at " + std::to_string(size.width) + " pixels wide" + fix;
}

} // namespace vistrell::convert
