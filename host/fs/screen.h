// The panel's screen memory: 240 rows of 256 bytes, four 2-bit pixels a
// byte (leftmost in bits 0-1); bytes 0-159 of each row are visible.
#pragma once
#include "host/host_only.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vistrell::host {

inline constexpr std::size_t screen_bytes = 61440;
inline constexpr int screen_width = 640;   // visible pixels a row
inline constexpr int screen_height = 240;  // rows
inline constexpr std::size_t screen_row_bytes = 256;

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
uint8_t level_at(const uint8_t* screen, int x, int y);

}  // namespace vistrell::host
