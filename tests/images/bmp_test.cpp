// The BMP loader: grey levels, the palette rules, row conversion at each
// depth, the cuts to the store's width and capacity, and every refusal.
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <random>

#include "images/bmp.h"
#include "images/image_store.h"
#include "tests/images/picture_files.h"

namespace pictures_test {
namespace {

// The grey formula, written out independently of the loader.
uint8_t expected_level(uint8_t b, uint8_t g, uint8_t r) {
  const int grey = (11 * b + 59 * g + 30 * r) / 100;
  return grey < 80 ? 3 : grey < 160 ? 2 : grey < 224 ? 1 : 0;
}

TEST(GreyLevel, Thresholds) {
  struct Case {
    uint8_t b, g, r, level;
  };
  const Case cases[] = {{0, 0, 0, 3},       {255, 255, 255, 0}, {0, 0, 255, 3},
                        {0, 255, 0, 2},     {255, 0, 0, 3},     {79, 79, 79, 3},
                        {80, 80, 80, 2},    {159, 159, 159, 2}, {160, 160, 160, 1},
                        {223, 223, 223, 1}, {224, 224, 224, 0}};
  for (const Case& c : cases) {
    const uint8_t bgr[3] = {c.b, c.g, c.r};
    EXPECT_EQ(grey_level_of(bgr), c.level) << int(c.b) << "," << int(c.g) << "," << int(c.r);
  }
}

TEST(GreyLevel, NibbleExpandTable) {
  const uint8_t expected[16] = {0xFF, 0x3F, 0xCF, 0x0F, 0xF3, 0x33, 0xC3, 0x03,
                                0xFC, 0x3C, 0xCC, 0x0C, 0xF0, 0x30, 0xC0, 0x00};
  for (int n = 0; n < 16; ++n) {
    EXPECT_EQ(nibble_expand[n], expected[n]);
    for (int p = 0; p < 4; ++p) { // bit 3-p of n is pixel p; set bit = level 0
      const int level = (nibble_expand[n] >> (2 * p)) & 3;
      EXPECT_EQ(level, ((n >> (3 - p)) & 1) ? 0 : 3);
    }
  }
}

using BmpTest = PictureTest;

// A 24-bit picture of random colours: every stored pixel has the level of
// the formula, including the exact thresholds the tables must keep.
TEST_F(BmpTest, TwentyFourBitPixelsFollowTheFormula) {
  std::mt19937 random(7);
  BmpSpec s;
  s.width = 64;
  s.height = 9;
  s.bits = 24;
  for (int r = 0; r < s.height; ++r) {
    Bytes row(static_cast<size_t>(3 * s.width));
    for (uint8_t& v : row)
      v = static_cast<uint8_t>(random());
    s.rows_top_down.push_back(row);
  }
  // A row of pure greys on both sides of each threshold.
  const uint8_t greys[] = {79, 80, 159, 160, 223, 224};
  for (size_t i = 0; i < 64; ++i)
    std::memset(&s.rows_top_down[0][3 * i], greys[i % 6], 3);
  ASSERT_EQ(load_picture(write("RGB.BMP", make_bmp(s)).c_str()), 0);
  ASSERT_EQ(image_width, 64);
  ASSERT_EQ(image_height, 9);
  for (int r = 0; r < s.height; ++r) {
    for (int x = 0; x < s.width; ++x) {
      const uint8_t* p = &s.rows_top_down[static_cast<size_t>(r)][static_cast<size_t>(3 * x)];
      const int level = (row_of(r)[x / 4] >> (2 * (x % 4))) & 3;
      ASSERT_EQ(level, expected_level(p[0], p[1], p[2])) << "row " << r << " x " << x;
    }
  }
}

struct OneBitCase {
  const char* name;
  Colour entry0, entry1;
  uint8_t first, second; // store bytes of the source byte 0x0F
};
void PrintTo(const OneBitCase& c, std::ostream* out) { *out << c.name; }

class OneBitTest : public PictureTest, public ::testing::WithParamInterface<OneBitCase> {};

TEST_P(OneBitTest, ShowsOnlyWhiteAndBlack) {
  const OneBitCase& c = GetParam();
  BmpSpec s;
  s.width = 8;
  s.height = 1;
  s.bits = 1;
  s.palette = {c.entry0, c.entry1};
  s.rows_top_down = {{0x0F}};
  ASSERT_EQ(load_picture(write("ONE.BMP", make_bmp(s)).c_str()), 0);
  EXPECT_EQ(row_of(0)[0], c.first);
  EXPECT_EQ(row_of(0)[1], c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, OneBitTest,
    ::testing::Values(OneBitCase{"WhiteBlack", {255, 255, 255}, {0, 0, 0}, 0x00, 0xFF},
                      OneBitCase{"BlackWhite", {0, 0, 0}, {255, 255, 255}, 0xFF, 0x00},
                      // Only entry 0 counts: grey or white entry 1 changes nothing.
                      OneBitCase{"GreyWhite", {100, 100, 100}, {255, 255, 255}, 0xFF, 0x00},
                      OneBitCase{"WhiteWhite", {255, 255, 255}, {255, 255, 255}, 0x00, 0xFF}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BmpTest, FourBitHighNibbleIsTheLeftPixel) {
  BmpSpec s;
  s.width = 4;
  s.height = 1;
  s.bits = 4;
  s.palette = level_palette();
  s.colours_used = 4;
  s.rows_top_down = {{0x01, 0x23}};
  ASSERT_EQ(load_picture(write("FOUR.BMP", make_bmp(s)).c_str()), 0);
  EXPECT_EQ(row_of(0)[0], 0b11100100); // levels 0, 1, 2, 3 from the left
  EXPECT_EQ(grey_map[4], 0);           // entries beyond the table are white
}

struct ColoursUsedCase {
  const char* name;
  uint32_t colours_used;
  size_t entries_written;
  size_t extra_bytes;
  int index;     // pixel value used
  uint8_t level; // its expected level
};
void PrintTo(const ColoursUsedCase& c, std::ostream* out) { *out << c.name; }

class ColoursUsedTest : public PictureTest,
                        public ::testing::WithParamInterface<ColoursUsedCase> {};

TEST_P(ColoursUsedTest, DecidesTheTableLength) {
  const ColoursUsedCase& c = GetParam();
  BmpSpec s;
  s.width = 4;
  s.height = 1;
  s.bits = 8;
  s.colours_used = c.colours_used;
  s.palette.assign(c.entries_written, Colour{0, 0, 0});
  // Skipped bytes are 0xEE: read as pixels they would show white.
  if (s.palette.size() > 0xEE) s.palette[0xEE] = Colour{255, 255, 255};
  s.extra_palette_bytes = c.extra_bytes;
  s.rows_top_down = {Bytes(4, static_cast<uint8_t>(c.index))};
  ASSERT_EQ(load_picture(write("USED.BMP", make_bmp(s)).c_str()), 0);
  EXPECT_EQ(row_of(0)[0], c.level * 0x55);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ColoursUsedTest,
    ::testing::Values(ColoursUsedCase{"Default256", 0, 256, 0, 255, 3},
                      ColoursUsedCase{"SixteenThenWhite", 16, 16, 0, 16, 0},
                      ColoursUsedCase{"SixteenInside", 16, 16, 0, 15, 3},
                      // 256 entries are read and 44 more entries (176 bytes) skipped.
                      ColoursUsedCase{"ThreeHundred", 300, 256, 176, 1, 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BmpTest, TwentyFourBitWithoutTableClearsTheGreyMap) {
  std::memset(grey_map, 3, 256);
  BmpSpec s;
  s.width = 4;
  s.height = 1;
  s.bits = 24;
  s.rows_top_down = {Bytes(12, 0)};
  ASSERT_EQ(load_picture(write("NOTAB.BMP", make_bmp(s)).c_str()), 0);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(grey_map[i], 0) << i;
}

// Widths around the row-unit borders and the 4096 cut: the stored width,
// the bytes written and the first store byte left alone.
struct WidthCase {
  int32_t width;
  uint16_t bits;
  uint16_t stored;
  size_t written;
};

TEST_F(BmpTest, WidthsAtTheBorders) {
  const WidthCase cases[] = {{3, 8, 3, 0},           {4, 8, 4, 1},          {7, 1, 7, 0},
                             {8, 1, 8, 2},           {642, 8, 642, 160},    {1024, 4, 1024, 256},
                             {1025, 8, 1025, 256},   {2049, 24, 2049, 512}, {4096, 1, 4096, 1024},
                             {5000, 24, 4096, 1024}, {4100, 8, 4096, 1024}};
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " bits " << c.bits);
    // Every pixel black: index 255 of an all-black table, set bits after a
    // white entry 0 for 1 bit, colour 0 for 24 bits.
    BmpSpec s;
    s.width = c.width;
    s.height = 2;
    s.bits = c.bits;
    if (c.bits == 1) s.palette = {{255, 255, 255}, {0, 0, 0}};
    if (c.bits == 4 || c.bits == 8) s.palette.assign(size_t{1} << c.bits, Colour{0, 0, 0});
    const size_t stride = static_cast<size_t>(bmp_stride(c.width, c.bits));
    const uint8_t source = c.bits == 24 ? 0x00 : 0xFF;
    s.rows_top_down = {Bytes(stride, source), Bytes(stride, source)};
    fill_banks(0x5A);
    ASSERT_EQ(load_picture(write("W.BMP", make_bmp(s)).c_str()), 0);
    EXPECT_EQ(image_width, c.stored);
    EXPECT_EQ(image_height, 2);
    for (int r = 0; r < 2; ++r) {
      for (size_t i = 0; i < c.written; ++i)
        ASSERT_EQ(row_of(r)[i], 0xFF) << i;
      if (c.written < static_cast<size_t>(row_units_of(image_width)) * 256) {
        EXPECT_EQ(row_of(r)[c.written], 0x5A);
      }
    }
  }
}

// Taller than the capacity: the file's first rows (the bottom) are passed
// over and the top row lands in row 0 of bank 0.
TEST_F(BmpTest, TallPictureKeepsItsTopRows) {
  BmpSpec s;
  s.width = 2000;
  s.height = 600;
  s.bits = 8;
  s.palette = level_palette();
  s.colours_used = 4;
  for (int r = 0; r < s.height; ++r)
    s.rows_top_down.push_back(Bytes(2000, static_cast<uint8_t>(r % 4)));
  ASSERT_EQ(load_picture(write("TALL.BMP", make_bmp(s)).c_str()), 0);
  EXPECT_EQ(image_width, 2000);
  EXPECT_EQ(image_height, 504);
  EXPECT_EQ(row_of(0), banks[0]);
  for (int r : {0, 1, 125, 126, 127, 503})
    EXPECT_EQ(row_of(r)[499], (r % 4) * 0x55) << r;
}

// A scratch buffer too small for a whole row gives the same picture, read
// one group at a time.
TEST_F(BmpTest, SmallScratchReadsGroupByGroup) {
  std::mt19937 random(3);
  BmpSpec s;
  s.width = 1100;
  s.height = 3;
  s.bits = 24;
  for (int r = 0; r < 3; ++r) {
    Bytes row(3300);
    for (uint8_t& v : row)
      v = static_cast<uint8_t>(random());
    s.rows_top_down.push_back(row);
  }
  const Bytes file = make_bmp(s);
  ASSERT_EQ(load_picture(write("A.BMP", file).c_str()), 0);
  std::vector<Bytes> whole;
  for (int r = 0; r < 3; ++r)
    whole.emplace_back(row_of(r), row_of(r) + 275);

  start(256 + 4 * 64512 + 3072); // 3072 bytes: less than the 3300 used
  ASSERT_EQ(scratch_size, 3072);
  ASSERT_EQ(load_picture(write("A.BMP", file).c_str()), 0);
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(Bytes(row_of(r), row_of(r) + 275), whole[static_cast<size_t>(r)]);
}

TEST_F(BmpTest, LargerHeadersPlaceTheTableAfterThem) {
  for (uint32_t size : {52u, 56u, 108u, 124u}) {
    BmpSpec s;
    s.width = 4;
    s.height = 1;
    s.bits = 8;
    s.palette = level_palette();
    s.info_size = size;
    s.colours_used = 4;
    s.rows_top_down = {{3, 2, 1, 0}};
    ASSERT_EQ(load_picture(write("V5.BMP", make_bmp(s)).c_str()), 0) << size;
    EXPECT_EQ(row_of(0)[0], 0b00011011) << size;
  }
}

// Everything that gives 1, with what image_width shows afterwards.
struct RefusalCase {
  const char* name;
  void (*spoil)(Bytes&);
  bool width_changed;
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusalTest : public PictureTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, GivesOne) {
  BmpSpec s;
  s.width = 8;
  s.height = 2;
  s.bits = 8;
  s.palette = level_palette();
  s.colours_used = 4;
  s.rows_top_down = {Bytes(8, 1), Bytes(8, 2)};
  Bytes file = make_bmp(s);
  GetParam().spoil(file);
  image_width = 77;
  image_height = 55;
  EXPECT_EQ(load_picture(write("BAD.BMP", file).c_str()), 1);
  EXPECT_EQ(image_width, GetParam().width_changed ? 8 : 77);
  EXPECT_EQ(image_height, 55);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusalTest,
    ::testing::Values(
        RefusalCase{"Signature", [](Bytes& f) { f[1] = 'A'; }, false},
        RefusalCase{"ShortHeader", [](Bytes& f) { f.resize(53); }, false},
        RefusalCase{"Empty", [](Bytes& f) { f.clear(); }, false},
        RefusalCase{"SixteenBits", [](Bytes& f) { put16(f, 28, 16); }, false},
        RefusalCase{"ThirtyTwoBits", [](Bytes& f) { put16(f, 28, 32); }, false},
        RefusalCase{"RunLengthCompressed", [](Bytes& f) { put32(f, 30, 1); }, false},
        RefusalCase{"BitFields", [](Bytes& f) { put32(f, 30, 3); }, false},
        RefusalCase{"CoreHeader", [](Bytes& f) { put32(f, 14, 12); }, false},
        RefusalCase{"OddHeaderSize", [](Bytes& f) { put32(f, 14, 64); }, false},
        RefusalCase{"ShortTable", [](Bytes& f) { f.resize(54 + 15); }, false},
        RefusalCase{"TopDown", [](Bytes& f) { put32(f, 22, static_cast<uint32_t>(-2)); }, false},
        RefusalCase{"ZeroWidth", [](Bytes& f) { put32(f, 18, 0); }, false},
        RefusalCase{"ShortRows", [](Bytes& f) { f.resize(f.size() - 1); }, true},
        RefusalCase{"TableBeyondTheEnd", [](Bytes& f) { put32(f, 46, 100000); }, false},
        // An unsigned count: four entries by its low half, then a skip of
        // some 16 GiB that no file position reaches.
        RefusalCase{"ColoursUsedTopBitSet", [](Bytes& f) { put32(f, 46, 0xFFFF0004u); }, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BmpTest, NoScratchBufferRefusesEveryBmp) {
  start(256 + 4 * 64512 + 100);
  ASSERT_EQ(reserve_result, 0);
  ASSERT_EQ(scratch_size, 0);
  BmpSpec s;
  s.width = 4;
  s.height = 1;
  s.bits = 24;
  s.rows_top_down = {Bytes(12, 0)};
  EXPECT_EQ(load_picture(write("S.BMP", make_bmp(s)).c_str()), 1);
}

// After a failed reservation (the grey map alone) the table is read one
// entry at a time, not staged in a bank, and the load fails for want of a
// scratch buffer with the new width already set.
TEST_F(BmpTest, WithoutBanksTheTableIsReadEntryByEntry) {
  start(256);
  ASSERT_EQ(reserve_result, -1);
  ASSERT_NE(grey_map, nullptr);
  std::memset(grey_map, 3, 256);
  BmpSpec s;
  s.width = 4;
  s.height = 1;
  s.bits = 8;
  s.palette = level_palette();
  s.colours_used = 4;
  s.rows_top_down = {{0, 1, 2, 3}};
  EXPECT_EQ(load_picture(write("NOBANK.BMP", make_bmp(s)).c_str()), 1);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(grey_map[i], i < 4 ? i : 0) << i;
  EXPECT_EQ(image_width, 4);
  EXPECT_EQ(image_height, 0);
}

// The name decides the reader: ".MGB" in any case goes to the MGB reader
// (which refuses a BMP's bytes with a negative result), the rest is BMP.
TEST_F(BmpTest, NameChoosesTheReader) {
  BmpSpec s;
  s.width = 4;
  s.height = 1;
  s.bits = 24;
  s.rows_top_down = {Bytes(12, 0)};
  const Bytes bmp = make_bmp(s);
  struct Case {
    const char* name;
    bool mgb;
  };
  for (const Case& c : {Case{"PIC.MGB", true}, Case{"pic.Mgb", true}, Case{"PIC.BMP", false},
                        Case{"PIC.TXT", false}, Case{"MGB", false}, Case{"X.MGBX", false}}) {
    const int32_t result = load_picture(write(c.name, bmp).c_str());
    if (c.mgb) {
      EXPECT_LT(result, 0) << c.name;
    } else {
      EXPECT_EQ(result, 0) << c.name;
    }
  }
  EXPECT_EQ(load_picture("C:\\MISSING.BMP"), 2);
  EXPECT_EQ(load_picture("C:\\MISSING.MGB"), 2);
}

// A gap between the table and the rows is ignored: rows start right after.
TEST_F(BmpTest, RowsFollowTheTableWhateverTheDataOffset) {
  BmpSpec s;
  s.width = 4;
  s.height = 1;
  s.bits = 8;
  s.palette = level_palette();
  s.colours_used = 4;
  s.rows_top_down = {{3, 3, 3, 3}};
  Bytes file = make_bmp(s);
  put32(file, 10, 1000);
  ASSERT_EQ(load_picture(write("GAP.BMP", file).c_str()), 0);
  EXPECT_EQ(row_of(0)[0], 0xFF);
}

} // namespace
} // namespace pictures_test

namespace pictures_test {
namespace {

// Loading takes no memory: with the budget at what the store holds, any
// request would fail and be counted; none is made, and no block is added.
TEST_F(BmpTest, LoadingAllocatesNothing) {
  vistrell::host::FarHeap& heap = platform_->heap();
  heap.set_budget(heap.in_use());
  const size_t blocks = heap.blocks();
  BmpSpec s;
  s.width = 40;
  s.height = 3;
  s.bits = 24;
  s.rows_top_down.assign(3, Bytes(120, 9));
  Bytes mgb = mgb_header(1, 8, 1);
  mgb.insert(mgb.end(), {2, 0, 0x82, 0x1B});
  for (uint16_t bits : {uint16_t{1}, uint16_t{4}, uint16_t{8}, uint16_t{24}}) {
    s.bits = bits;
    s.palette.assign(bits == 24 ? 0 : size_t{1} << bits, Colour{1, 2, 3});
    ASSERT_EQ(load_picture(write("A.BMP", make_bmp(s)).c_str()), 0) << bits;
  }
  ASSERT_EQ(load_picture(write("A.MGB", mgb).c_str()), 0);
  EXPECT_EQ(heap.failed_allocations(), 0u);
  EXPECT_EQ(heap.blocks(), blocks);
}

} // namespace
} // namespace pictures_test
