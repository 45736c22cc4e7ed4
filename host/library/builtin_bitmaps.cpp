// The project's own battery and mains bitmaps, drawn in black (level 3) on
// white so that the shell's OR blit leaves the screen around them alone.
#include "host/library/bitmap_library.h"

namespace vistrell::host {
namespace {

constexpr uint16_t kWidth = 32;
constexpr uint16_t kHeight = 16;
constexpr uint8_t kInk = 3;

void fill(LibraryBitmap& b, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      b.set_pixel(x, y, kInk);
}

void frame(LibraryBitmap& b, int x0, int y0, int x1, int y1) {
  fill(b, x0, y0, x1, y0);
  fill(b, x0, y1, x1, y1);
  fill(b, x0, y0, x0, y1);
  fill(b, x1, y0, x1, y1);
}

// A battery lying on its side, terminal to the right, with 0-3 bars.
LibraryBitmap battery(int bars) {
  LibraryBitmap b = LibraryBitmap::blank("BTL" + std::to_string(bars), kWidth, kHeight);
  frame(b, 1, 2, 27, 13);
  fill(b, 28, 5, 30, 10);
  for (int i = 0; i < bars; ++i)
    fill(b, 3 + 8 * i, 4, 9 + 8 * i, 11);
  return b;
}

// A mains plug: cord on the left, body, two pins to the right.
LibraryBitmap mains_plug() {
  LibraryBitmap b = LibraryBitmap::blank("AC", kWidth, kHeight);
  fill(b, 1, 7, 10, 8);
  fill(b, 11, 4, 13, 11);
  fill(b, 14, 3, 20, 12);
  fill(b, 21, 5, 29, 6);
  fill(b, 21, 9, 29, 10);
  return b;
}

} // namespace

std::vector<LibraryBitmap> builtin_bitmaps() {
  std::vector<LibraryBitmap> out;
  for (int bars = 0; bars <= 3; ++bars)
    out.push_back(battery(bars));
  out.push_back(mains_plug());
  return out;
}

} // namespace vistrell::host
