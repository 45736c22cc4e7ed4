/*
 * Keeps two tables, loaded bits under tokens and bitmap objects under handles. keep_loaded stores
 * packed bits, set_bits unpacks them into an object as one level a pixel, and blit draws from the
 * object, so an object draws nothing until it has been given bits.
 */
#include "host/services/bitmaps.h"

#include <utility>

#include "device/geometry.h"
#include "host/library/bitmap_library.h"

namespace vistrell::host {

uint16_t Bitmaps::create(uint16_t format) {
  if (format != library_format_2bpp || bitmaps_.size() >= drawing_object_limit) return 0;
  const uint16_t handle = claim_handle(bitmaps_, next_bitmap_, 0x0300);
  ShellBitmap b;
  b.format = format;
  bitmaps_.emplace(handle, std::move(b));
  return handle;
}

int32_t Bitmaps::keep_loaded(uint16_t width, uint16_t height, uint16_t format,
                             std::vector<uint8_t> bits) {
  if (loaded_.size() >= drawing_object_limit) loaded_.erase(loaded_.begin());
  const int32_t token = next_token_;
  // Tokens stay between 0x00010000 and 0x7FFF0000, so they are positive.
  next_token_ = next_token_ >= 0x7FFF0000 ? 0x00010000 : next_token_ + 1;
  loaded_[token] = LoadedBits{width, height, format, std::move(bits)};
  return token;
}

void Bitmaps::set_bits(uint16_t bitmap, int32_t token) {
  const auto b = bitmaps_.find(bitmap);
  const auto bits = loaded_.find(token);
  if (b == bitmaps_.end() || bits == loaded_.end()) return;
  // A mismatch leaves the object's former picture in place.
  if (bits->second.format != b->second.format) return;
  ShellBitmap& target = b->second;
  const LoadedBits& src = bits->second;
  target.width = src.width;
  target.height = src.height;
  // The object gets its own levels, so it can still be drawn after the loaded copy is forgotten.
  target.levels.assign(std::size_t{src.width} * src.height, 0);
  // Rows are padded to whole bytes: a width of 5 takes (5 + 3) / 4 = 2.
  const std::size_t row_bytes = (std::size_t{src.width} + 3) / 4;
  for (std::size_t y = 0; y < src.height; ++y)
    for (std::size_t x = 0; x < src.width; ++x) {
      const std::size_t at = y * row_bytes + x / 4;
      if (at >= src.bits.size()) continue;
      target.levels[y * src.width + x] = pixel_level(src.bits[at], static_cast<int>(x % 4));
    }
}

void Bitmaps::blit(uint8_t* screen, int16_t x, int16_t y, uint16_t w, uint16_t h, uint16_t bitmap,
                   int16_t sx, int16_t sy, uint32_t raster_code, uint8_t pattern) const {
  const auto b = bitmaps_.find(bitmap);
  if (screen == nullptr || b == bitmaps_.end() || b->second.levels.empty()) return;
  // Qualified because the member of the same name hides the free function.
  vistrell::host::blit(screen, x, y, w, h, b->second, sx, sy, raster_code, pattern);
}

} // namespace vistrell::host
