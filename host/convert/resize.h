// Sizes: what the user asked for, resizing to it, and what the store holds.
#pragma once
#include "host/host_only.h"

#include <optional>
#include <string>

#include "host/convert/image.h"

namespace vistrell::convert {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The size asked on the command line: --width and --height (the other
// side follows the picture's proportions when only one is given), or
// --fit (the largest size of the picture's proportions inside the box).
struct SizeRequest {
  std::optional<int> width;
  std::optional<int> height;
  std::optional<Size> fit;
};

// The size a picture of `source` size gets for `request` (at least 1 x 1).
Size target_size(Size source, const SizeRequest& request);

// The grey picture resampled to `size` with stb_image_resize's default
// filters (Mitchell when shrinking, Catmull-Rom when growing), edges
// clamped; the same picture when the size is its own.
GreyImage resized(const GreyImage& grey, Size size);

// What the image store holds: rows of 1-4 units of 1024 pixels, each of
// the four banks `bank_rows` rows of one unit (252 on a device with the
// memory, else 240).
struct StoreShape {
  int bank_rows = 252;
  // Rows the store holds of a picture `width` pixels wide.
  int rows_for(int width) const;
};
inline constexpr int max_store_width = 4096;

// Why a picture of `size` cannot go into the store whole, with the flag
// that fixes it (the largest size of its proportions that fits); nullopt
// when it fits.
std::optional<std::string> store_refusal(Size size, StoreShape store);

} // namespace vistrell::convert
