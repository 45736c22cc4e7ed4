// The panel's screen memory: 240 rows of 256 bytes, four 2-bit pixels a
// byte (leftmost in bits 0-1); bytes 0-159 of each row are visible.
#pragma once
#include "host/host_only.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "device/geometry.h"

namespace vistrell::host {

inline constexpr std::size_t screen_bytes = SCREEN_BYTES;
inline constexpr int screen_width = SCREEN_WIDTH;
inline constexpr int screen_height = SCREEN_ROWS;
inline constexpr std::size_t screen_row_bytes = SCREEN_ROW_BYTES;

class ScreenMemory {
public:
  ScreenMemory() { fill(0); }
  uint8_t* data() { return bytes_.data(); }
  std::span<const uint8_t, screen_bytes> bytes() const { return bytes_; }
  void fill(uint8_t value) { bytes_.fill(value); }

private:
  std::array<uint8_t, screen_bytes> bytes_;
};

// Grey level (0 white .. 3 black) of visible pixel (x, y) of a 61440-byte
// screen; 0 for a position outside 640 x 240.
constexpr uint8_t level_at(const uint8_t* screen, int x, int y) {
  return screen_level_at(screen, x, y);
}

} // namespace vistrell::host
