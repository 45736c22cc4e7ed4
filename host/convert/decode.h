// Picture files of the common formats decoded into colour pixels through
// Debian's decoder libraries: PNG, JPEG, GIF (its first frame) and BMP of
// every kind through stb_image, run-length BMP through SDL2's reader when
// the build has it, WebP through libwebp.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/convert/image.h"

namespace vistrell::convert {

enum class PictureFormat { png, jpeg, gif, bmp, webp, unknown };

// The format a file's first bytes announce.
PictureFormat format_of(std::span<const uint8_t> bytes);
std::string_view format_name(PictureFormat format);

// Larger pictures are refused before they are decoded (some 1 GiB of pixels).
inline constexpr int64_t max_decoded_pixels = int64_t{1} << 28;

struct Decoded {
  std::optional<RgbaImage> image;
  std::string error; // why there is no image, one line
};

// Whether run-length BMP files can be decoded: only with SDL2's BMP reader,
// which builds without the window lack.
bool reads_run_length_bmp();

// The picture a file holds, or why it cannot be read.
Decoded decode_picture(std::span<const uint8_t> bytes);

} // namespace vistrell::convert
