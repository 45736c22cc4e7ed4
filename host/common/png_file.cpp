// Panel pictures through libpng's simplified writing interface.
#include "host/common/png_file.h"

#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>

#include "device/geometry.h"
#include "host/common/atomic_file.h"

namespace vistrell::host {

uint8_t grey_of_level(uint8_t level) {
  // Indexed by level, so the order from white to black must stay.
  static constexpr uint8_t greys[4] = {255, 170, 85, 0};
  // The mask keeps the index inside the table: a byte of 6 becomes level 2 and gives 85.
  return greys[level & 3];
}

bool write_png_grey(const std::filesystem::path& path, const uint8_t* pixels, int width, int height,
                    std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = path.string() + ": " + message;
    return false;
  };
  if (pixels == nullptr) return fail("no pixels");
  // Checked before the casts to unsigned below, where a width of -1 would turn into 4294967295.
  if (width < 1 || width > 65535 || height < 1 || height > 65535) return fail("bad picture size");
  png_image image;
  // libpng's simplified interface wants the whole structure zeroed before the version is set, its
  // internal pointer included.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  return write_file_atomically(
      path,
      [&](std::FILE* out, std::string* why) {
        // The 0 asks for no conversion, as the samples already have 8 bits. The stride equals the
        // width because rows have no padding, and a grey format needs no colour map.
        if (png_image_write_to_stdio(&image, out, 0, pixels, width, nullptr)) return true;
        *why = image.message[0] != '\0' ? image.message : "cannot write PNG";
        png_image_free(&image);
        return false;
      },
      error);
}

bool write_panel_png(const std::filesystem::path& path, const uint8_t* screen, std::string* error) {
  if (screen == nullptr) {
    if (error) *error = path.string() + ": no screen";
    return false;
  }
  // One byte for each visible pixel, rows top first, as write_png_grey expects them.
  std::vector<uint8_t> pixels(static_cast<std::size_t>(SCREEN_WIDTH) * SCREEN_ROWS);
  for (int y = 0; y < SCREEN_ROWS; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      pixels[static_cast<std::size_t>(y) * SCREEN_WIDTH + static_cast<std::size_t>(x)] =
          grey_of_level(screen_level_at(screen, x, y));
    }
  }
  return write_png_grey(path, pixels.data(), SCREEN_WIDTH, SCREEN_ROWS, error);
}

bool write_panel_bin(const std::filesystem::path& path, const uint8_t* screen, std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = path.string() + ": " + message;
    return false;
  };
  // Must come before the span, which takes on trust that SCREEN_BYTES bytes lie at the pointer.
  if (screen == nullptr) return fail("no screen");
  return write_bytes_atomically(path, std::span<const uint8_t>(screen, SCREEN_BYTES), error);
}

} // namespace vistrell::host
