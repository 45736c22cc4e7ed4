// Reading pixels back out of screen memory.
#include "host/fs/screen.h"

namespace vistrell::host {

uint8_t level_at(const uint8_t* screen, int x, int y) {
  if (screen == nullptr || x < 0 || x >= screen_width || y < 0 || y >= screen_height) return 0;
  const std::size_t at = static_cast<std::size_t>(y) * screen_row_bytes + static_cast<std::size_t>(x / 4);
  return static_cast<uint8_t>((screen[at] >> (2 * (x % 4))) & 3);
}

}  // namespace vistrell::host
