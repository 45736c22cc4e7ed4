// The far heap's budget, screen pixel reading and the panel picture files.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <png.h>
#include <vector>

#include "host/common/png_file.h"
#include "host/platform/far_heap.h"
#include "host/platform/screen_memory.h"
#include "tests/host/platform/fs_fixture.h"

using vistrell::host::FarHeap;

namespace {

// Fills a budget of 1000 to the last byte with 600 + 400, so a heap that charged its own
// bookkeeping or rounding to the budget would fail here.
TEST(FarHeapTest, BudgetCountsExactlyTheRequestedBytes) {
  FarHeap heap;
  heap.set_budget(1000);
  void* a = heap.allocate(600);
  ASSERT_NE(a, nullptr);
  // With 600 held, 400 are left and 401 is one too many. The refusal must charge nothing, or the
  // request for 400 below would fail too.
  EXPECT_EQ(heap.allocate(401), nullptr);
  void* b = heap.allocate(400);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(heap.in_use(), 1000u);
  EXPECT_EQ(heap.blocks(), 2u);
  EXPECT_EQ(heap.allocate(1), nullptr);
  std::memset(a, 0xAB, 600); // the whole block is usable

  heap.release(a);
  EXPECT_EQ(heap.in_use(), 400u);
  // The second release of a and the foreign address each count as a bad release, the null does
  // not, which makes 2. None of the three may change the block count or the bytes in use.
  heap.release(a); // twice
  int local = 0;
  heap.release(&local); // never handed out
  heap.release(nullptr);
  EXPECT_EQ(heap.bad_releases(), 2u);
  EXPECT_EQ(heap.blocks(), 1u);
  EXPECT_EQ(heap.in_use(), 400u);
  void* c = heap.allocate(600); // released bytes are back in the budget
  ASSERT_NE(c, nullptr);

  heap.set_budget(10); // held blocks stay; new ones must fit
  EXPECT_EQ(heap.allocate(1), nullptr);
  // No budget means no limit: 1 MiB is granted on top of the 1000 bytes held. The three blocks are
  // then b, c and this one.
  heap.set_budget(std::nullopt);
  EXPECT_NE(heap.allocate(1u << 20), nullptr); // left for the destructor to free
  EXPECT_EQ(heap.blocks(), 3u);
}

// Bytes a picture load never writes (the ends of 1-bit rows) must not show
// what an earlier block held: every block comes filled with zero.
TEST(FarHeapTest, BlocksComeFilledWithZero) {
  FarHeap heap;
  for (const uint32_t size : {1u, 7u, 4096u, 32767u, 32768u, 61440u, 1u << 20}) {
    // Later rounds ask for the size just released, so the allocator may well hand back the memory
    // filled with 0xA5. A single round could pass on fresh memory that happens to be zero.
    for (int round = 0; round < 3; ++round) {
      auto* block = static_cast<uint8_t*>(heap.allocate(size));
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(std::all_of(block, block + size, [](uint8_t b) { return b == 0; })) << size;
      std::memset(block, 0xA5, size); // what the next block must not show
      heap.release(block);
    }
  }
}

TEST(ScreenTest, LevelAtReadsTheScreenPacking) {
  vistrell::host::ScreenMemory screen;
  uint8_t* s = screen.data();
  s[0] = 0b11100100;         // pixels 0..3: levels 0, 1, 2, 3
  // A row takes 256 bytes and a byte holds four pixels, the leftmost in the lowest two bits. Pixel
  // 639 is in byte 639 / 4 = 159 at place 3, which is bits 6 and 7, hence 0xC0.
  s[239 * 256 + 159] = 0xC0; // pixel (639, 239): level 3
  s[5 * 256 + 160] = 0xFF;   // beyond the visible bytes of row 5
  struct Case {
    int x, y;
    uint8_t level;
  };
  // Positions off the panel answer level 0. Row 240 would begin at byte 240 * 256 = 61440, just
  // past the screen's memory. The zeros expected inside the panel rely on a new screen starting
  // out blank.
  for (const Case& c :
       {Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 0, 2}, Case{3, 0, 3}, Case{639, 239, 3},
        Case{638, 239, 0}, Case{639, 5, 0}, Case{640, 0, 0}, Case{-1, 0, 0}, Case{0, 240, 0}}) {
    EXPECT_EQ(vistrell::host::level_at(s, c.x, c.y), c.level) << c.x << "," << c.y;
  }
  screen.fill(0x55);
  EXPECT_EQ(vistrell::host::level_at(screen.bytes().data(), 100, 100), 1);
}

class PanelFiles : public fs_test::TempFolder {};

TEST_F(PanelFiles, PngHoldsTheVisibleGreys) {
  vistrell::host::ScreenMemory screen;
  uint8_t* s = screen.data();
  s[0] = 0b11100100;
  s[10 * 256 + 159] = 0x80; // pixel (639, 10): level 2
  s[10 * 256 + 200] = 0xFF; // invisible
  std::string error;
  const auto path = root_ / "panel.png";
  ASSERT_TRUE(vistrell::host::write_panel_png(path, s, &error)) << error;

  png_image image;
  // libpng's simplified reader needs the structure zeroed and its version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 240u);
  // Set after the header is read, this asks for one byte per pixel, which fits the 640 * 240
  // buffer and its row step of 640.
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> pixels(640 * 240);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 640, nullptr)) << image.message;
  // A level becomes the grey 255 - 85 * level, so levels 0 to 3 give 255, 170, 85 and 0.
  EXPECT_EQ(pixels[0], 255);
  EXPECT_EQ(pixels[1], 170);
  EXPECT_EQ(pixels[2], 85);
  EXPECT_EQ(pixels[3], 0);
  EXPECT_EQ(pixels[10 * 640 + 639], 85);
  EXPECT_EQ(pixels[10 * 640 + 638], 255);
  EXPECT_EQ(pixels[239 * 640 + 639], 255);
}

TEST_F(PanelFiles, BinHoldsTheRawBytesAndErrorsAreReported) {
  std::vector<uint8_t> screen(vistrell::host::screen_bytes);
  for (std::size_t i = 0; i < screen.size(); ++i)
    screen[i] = static_cast<uint8_t>(i * 31u);
  std::string error;
  ASSERT_TRUE(vistrell::host::write_panel_bin(root_ / "panel.bin", screen.data(), &error)) << error;
  const std::string back = slurp(root_ / "panel.bin");
  ASSERT_EQ(back.size(), screen.size());
  EXPECT_EQ(std::memcmp(back.data(), screen.data(), screen.size()), 0);

  EXPECT_FALSE(vistrell::host::write_panel_bin(root_ / "no" / "panel.bin", screen.data(), &error));
  EXPECT_FALSE(error.empty());
  // Cleared so that the next check can't pass on the message of the failed write above.
  error.clear();
  EXPECT_FALSE(vistrell::host::write_panel_png(root_ / "no" / "panel.png", screen.data(), &error));
  EXPECT_FALSE(error.empty());
  const uint8_t grey[6] = {0, 50, 100, 150, 200, 250};
  // A dimension of zero and missing pixels are both refused with an error. The same path then
  // takes a proper picture of 3 * 2 = 6 bytes.
  EXPECT_FALSE(vistrell::host::write_png_grey(root_ / "x.png", grey, 0, 6, &error));
  EXPECT_FALSE(vistrell::host::write_png_grey(root_ / "x.png", nullptr, 3, 2, &error));
  EXPECT_TRUE(vistrell::host::write_png_grey(root_ / "x.png", grey, 3, 2, &error)) << error;
}

} // namespace
