/*
 * Checks the palettes and the conversion of packed 2-bit screen memory to 32-bit pixels, taking
 * level_at as the reference for which level a pixel has.
 */
#include <gtest/gtest.h>
#include <vector>

#include "host/platform/screen_memory.h"
#include "host/window/panel_image.h"

namespace vistrell::host {
namespace {

// Grey runs from white at level 0 to black at level 3 in steps of 0x55. For the other tint,
// neighbouring levels need only differ.
TEST(PanelImage, GreyPaletteFollowsLevels) {
  const Palette p = palette_of(Tint::grey);
  EXPECT_EQ(p[0], 0xFFFFFFFFu);
  EXPECT_EQ(p[1], 0xFFAAAAAAu);
  EXPECT_EQ(p[2], 0xFF555555u);
  EXPECT_EQ(p[3], 0xFF000000u);
  const Palette lcd = palette_of(Tint::lcd);
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(lcd[static_cast<std::size_t>(i)], lcd[static_cast<std::size_t>(i) + 1]);
}

TEST(PanelImage, ConvertsVisibleBytesLeftmostPixelInLowBits) {
  ScreenMemory screen;
  // The i / 256 term keeps the pattern from repeating every 256 bytes.
  for (std::size_t i = 0; i < screen_bytes; ++i)
    screen.data()[i] = static_cast<uint8_t>(i * 37 + i / 256);
  const Palette p = palette_of(Tint::grey);
  // The pitch counts pixels, not bytes. It exceeds the width, so column 640 must keep its filler
  // value.
  const int pitch = 700;
  std::vector<uint32_t> pixels(static_cast<std::size_t>(pitch) * screen_height, 0x12345678u);
  convert_panel(screen.data(), p, pixels.data(), pitch);
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x)
      ASSERT_EQ(pixels[static_cast<std::size_t>(y * pitch + x)], p[level_at(screen.data(), x, y)])
          << x << "," << y;
    ASSERT_EQ(pixels[static_cast<std::size_t>(y * pitch + screen_width)], 0x12345678u);
  }
  // Byte 0 = 0b11'10'01'00: levels 0, 1, 2, 3 from the left.
  screen.data()[0] = 0xE4;
  convert_panel(screen.data(), p, pixels.data(), pitch);
  for (std::size_t x = 0; x < 4; ++x)
    EXPECT_EQ(pixels[x], p[x]);
}

} // namespace
} // namespace vistrell::host
