// The screen fill and the viewport copy: placement in both directions,
// the cuts at the edges, wrap-around, and runs that cross banks.
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "device/platform.h"
#include "display/screen.h"
#include "host/platform/handheld_platform.h"
#include "images/image_store.h"

namespace {

constexpr uint8_t UNTOUCHED = 0x5A;

// Byte c of stored picture row r, distinct enough to show a misplaced copy.
uint8_t pattern(int r, int c) { return static_cast<uint8_t>(r * 7 + c * 13 + 1); }

// Banks filled by hand (no far heap), the platform's screen memory.
class ScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    scope_.emplace(platform_);
    for (int b = 0; b < 4; ++b) {
      memory_[b].assign(252 * 256, 0xEE);
      banks[b] = memory_[b].data();
    }
    std::memset(screen_memory(), UNTOUCHED, SCREEN_BYTES);
  }
  void TearDown() override {
    for (uint8_t*& bank : banks)
      bank = nullptr;
    bank_rows = 0;
    image_width = 0;
    image_height = 0;
    scope_.reset();
  }

  // A picture of width x height in banks of `rows` rows, bytes by pattern.
  void picture(uint16_t width, uint16_t height, int32_t rows) {
    bank_rows = rows;
    image_width = width;
    image_height = height;
    for (int r = 0; r < height; ++r) {
      uint8_t* row = stored_row_address(r, row_units_of(width));
      for (int c = 0; c < width / 4; ++c)
        row[c] = pattern(r, c);
    }
  }

  static uint8_t screen(int row, int byte) { return screen_memory()[row * 256 + byte]; }

  vistrell::host::Platform platform_;
  std::optional<vistrell::host::PlatformScope> scope_;
  std::vector<uint8_t> memory_[4];
};

TEST_F(ScreenTest, FillSetsEveryByte) {
  const uint8_t bytes[4] = {0x00, 0x55, 0xAA, 0xFF};
  for (int16_t level = 0; level < 4; ++level) {
    fill_screen(level);
    for (uint32_t i = 0; i < SCREEN_BYTES; ++i)
      ASSERT_EQ(screen_memory()[i], bytes[level]) << i;
  }
}

// Where screen byte (row i, byte j) comes from, by the rules of placement:
// picture row and byte, or nothing (the screen keeps its content).
std::optional<std::pair<int, int>> source_of(int i, int j, int w, int h, int x, int y,
                                             unsigned flags) {
  int row = 0;
  if (flags & 2) {
    row = ((y + i) % h + h) % h;
  } else {
    row = y + i;
    if (row < 0 || row >= h) return std::nullopt;
  }
  const int xb = x / 4; // toward zero
  int col = 0;
  if (flags & 1) {
    col = ((xb + j) % w + w) % w;
  } else {
    col = xb + j;
    if (col < 0 || col >= w) return std::nullopt;
  }
  return std::pair{row, col};
}

struct ViewCase {
  uint16_t width, height;
  int32_t bank_rows;
  int16_t x, y;
  uint16_t flags;
};

class ViewportTest : public ScreenTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewportTest, EveryScreenByteComesFromItsPlace) {
  const ViewCase& c = GetParam();
  picture(c.width, c.height, c.bank_rows);
  draw_viewport(c.x, c.y, c.flags);
  const int w = c.width / 4;
  for (int i = 0; i < 240; ++i) {
    for (int j = 0; j < 256; ++j) {
      const auto from = j < 160 ? source_of(i, j, w, c.height, c.x, c.y, c.flags) : std::nullopt;
      const uint8_t expected = from ? pattern(from->first, from->second) : UNTOUCHED;
      ASSERT_EQ(screen(i, j), expected) << "screen row " << i << " byte " << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewportTest,
    ::testing::Values(ViewCase{640, 240, 252, 0, 0, 0}, ViewCase{640, 240, 252, -40, 0, 0},
                      ViewCase{640, 240, 252, 3, 0, 0}, ViewCase{640, 240, 252, -5, 0, 0},
                      ViewCase{640, 240, 252, -3, 0, 1}, ViewCase{800, 240, 252, 600, 0, 1},
                      ViewCase{800, 240, 252, -700, 0, 1}, ViewCase{800, 240, 252, 4000, 0, 1},
                      ViewCase{640, 240, 252, -640, 0, 1}, ViewCase{640, 240, 252, 640, 0, 0},
                      ViewCase{640, 240, 252, -640, 0, 0},
                      // Bank crossings: 126 rows a bank at 2048 wide.
                      ViewCase{2048, 240, 252, 0, 0, 0}, ViewCase{2048, 240, 252, 0, 10, 0},
                      ViewCase{2048, 504, 252, 0, 200, 2}, ViewCase{2048, 504, 252, 100, 400, 3},
                      ViewCase{4096, 240, 240, 3000, 0, 0}, ViewCase{4096, 240, 240, 3800, 17, 3},
                      ViewCase{640, 1008, 252, 0, 900, 2}, ViewCase{640, 1008, 252, 0, 240, 0},
                      ViewCase{640, 480, 252, 0, -30, 0}, ViewCase{640, 100, 252, 0, 0, 0},
                      ViewCase{640, 100, 252, 0, -30, 2}, ViewCase{640, 100, 252, 0, 305, 2},
                      ViewCase{640, 300, 240, 0, 100, 2}, ViewCase{640, 100, 252, 0, 500, 0},
                      ViewCase{640, 100, 252, 0, -300, 0}, ViewCase{3000, 260, 252, 0, -20000, 2},
                      // 84 rows a bank at 2049 wide, 32 in bank 2: a partly filled third
                      // bank, and the way back from it to bank 0.
                      ViewCase{2049, 200, 252, 0, 100, 0}, ViewCase{2049, 200, 252, 0, 150, 2},
                      // Narrower than the screen: the row repeats with wrap.
                      ViewCase{100, 50, 252, 0, 0, 1}, ViewCase{100, 50, 252, -13, 0, 3},
                      ViewCase{100, 50, 252, 20, 7, 1}, ViewCase{4, 1, 252, 9, 0, 3},
                      ViewCase{100, 50, 252, 20, 7, 0}, ViewCase{636, 240, 252, 32000, -32768, 3}));

TEST_F(ScreenTest, DrawsNothingWithoutAPicture) {
  struct Case {
    uint16_t width, height;
    int32_t bank_rows;
  };
  for (const Case& c : {Case{640, 0, 252}, Case{640, 240, 0}, Case{3, 240, 252}}) {
    picture(c.width, c.height, 252);
    bank_rows = c.bank_rows;
    draw_viewport(0, 0, 3);
    for (uint32_t i = 0; i < SCREEN_BYTES; ++i)
      ASSERT_EQ(screen_memory()[i], UNTOUCHED);
  }
}

} // namespace
