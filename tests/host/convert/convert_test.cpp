// The converter's steps: the device's grey, the four levels with each
// dithering, sizes and the store's limits, and decoding of each format.
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "host/convert/decode.h"
#include "host/convert/dither.h"
#include "host/convert/grey.h"
#include "host/convert/resize.h"
#include "images/bmp.h"
#include "tests/images/picture_files.h"
#include "tests/support/picture_writers.h"

namespace {

namespace cv = vistrell::convert;
using picture_writers::picture;

TEST(DeviceGrey, EveryColourGetsTheLoadersLevel) {
  for (uint32_t c = 0; c < (1u << 24); ++c) {
    const uint8_t bgr[3] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                            static_cast<uint8_t>(c >> 16)};
    const uint8_t converter =
        cv::device_level(static_cast<float>(cv::grey_sum(bgr[2], bgr[1], bgr[0])));
    if (converter != grey_level_of(bgr)) FAIL() << "colour " << std::hex << c;
  }
}

TEST(DeviceGrey, TransparentPartsLieOverWhite) {
  cv::RgbaImage image{2, 1, {0, 0, 0, 0, 0, 0, 0, 255}};
  const cv::GreyImage grey = cv::grey_of(image);
  EXPECT_EQ(grey.sums, (std::vector<float>{25500.0f, 0.0f}));
}

// A grey ramp across the width, the same in every row.
cv::GreyImage ramp(int width, int height, float from, float to) {
  cv::GreyImage g{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      g.sums.push_back(from + (to - from) * float(x) / float(width - 1));
  }
  return g;
}

constexpr cv::Dither all_dithers[] = {cv::Dither::none, cv::Dither::floyd_steinberg,
                                      cv::Dither::atkinson, cv::Dither::ordered};

TEST(Dithering, FlatDeviceLevelsStayFlat) {
  for (cv::Dither d : all_dithers) {
    for (uint8_t level = 0; level < 4; ++level) {
      SCOPED_TRACE(std::string(cv::dither_name(d)) + " level " + std::to_string(level));
      const cv::GreyImage flat{37, 23, std::vector<float>(37 * 23, cv::level_shade_sum[level])};
      const cv::LevelImage out = cv::levels_of(flat, d);
      EXPECT_EQ(out.levels, std::vector<uint8_t>(flat.sums.size(), level));
    }
  }
}

// Dithering keeps to the four levels, keeps the ramp's mean grey, and
// mixes levels inside a band of grey that undithered gives one level.
TEST(Dithering, KeepsFourLevelsAndTheMeanGrey) {
  const cv::GreyImage grey = ramp(256, 64, 0.0f, 25500.0f);
  double mean_in = 0;
  for (float s : grey.sums)
    mean_in += s;
  mean_in /= double(grey.sums.size());
  for (cv::Dither d : all_dithers) {
    SCOPED_TRACE(std::string(cv::dither_name(d)));
    const cv::LevelImage out = cv::levels_of(grey, d);
    double mean_out = 0;
    for (uint8_t l : out.levels) {
      ASSERT_LT(l, 4);
      mean_out += cv::level_shade_sum[l];
    }
    mean_out /= double(out.levels.size());
    // Column 130 (grey 129) lies inside the device's dark grey band.
    std::set<uint8_t> column;
    for (int y = 0; y < out.height; ++y)
      column.insert(out.at(130, y));
    if (d == cv::Dither::none) {
      EXPECT_EQ(column, std::set<uint8_t>{2});
    } else {
      EXPECT_EQ(column, (std::set<uint8_t>{1, 2}));
      // Atkinson drops a quarter of each error, so its mean strays further.
      EXPECT_NEAR(mean_out, mean_in, d == cv::Dither::atkinson ? 600.0 : 150.0);
    }
  }
}

TEST(Dithering, NamesGoBothWays) {
  for (cv::Dither d : all_dithers)
    EXPECT_EQ(cv::dither_named(cv::dither_name(d)), d);
  EXPECT_EQ(cv::dither_named("floyd"), std::nullopt);
}

TEST(FourLevels, DetectsPicturesAlreadyInTheLevels) {
  const auto of = [](std::vector<uint32_t> colours) {
    return picture(int(colours.size()), 1, [&](int x, int) { return colours[size_t(x)]; });
  };
  EXPECT_TRUE(cv::in_four_levels(of({0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000, 0x808080})));
  EXPECT_TRUE(cv::in_four_levels(of({0xFF0000, 0xFFFFFF})));
  EXPECT_FALSE(cv::in_four_levels(of({0x808080, 0x888888}))); // two greys of one level
  EXPECT_FALSE(cv::in_four_levels(of({0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000, 0x101010})));
}

TEST(Sizes, TargetSizesFollowTheRequest) {
  struct Case {
    cv::SizeRequest request;
    cv::Size expected;
  };
  const Case cases[] = {
      {{}, {1000, 500}},
      {{640, {}, {}}, {640, 320}},
      {{{}, 240, {}}, {480, 240}},
      {{300, 300, {}}, {300, 300}},
      {{{}, {}, cv::Size{640, 240}}, {480, 240}},
      {{{}, {}, cv::Size{4000, 100}}, {200, 100}},
      {{{}, {}, cv::Size{5000, 5000}}, {5000, 2500}},
      {{1, {}, {}}, {1, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cv::target_size({1000, 500}, c.request), c.expected);
}

TEST(Sizes, StoreRefusesWhatItCannotHoldWithAFlagThatFits) {
  const cv::StoreShape store{252};
  EXPECT_EQ(store.rows_for(1024), 1008);
  EXPECT_EQ(store.rows_for(1025), 504);
  EXPECT_EQ(store.rows_for(4096), 252);
  EXPECT_EQ(cv::StoreShape{240}.rows_for(3000), 320);
  struct Case {
    cv::Size size;
    const char* part; // "" when it fits
  };
  const Case cases[] = {
      {{1024, 1008}, ""},
      {{4096, 252}, ""},
      {{4, 1}, ""},
      {{1025, 505},
       "taller than the 504 rows the store holds at 1025 pixels wide; use --width 1024 (gives 1024 "
       "x 505)"},
      {{5000, 300}, "wider than the 4096 the device stores; use --width 4096 (gives 4096 x 246)"},
      {{100, 1100},
       "taller than the 1008 rows the store holds at 100 pixels wide; use --width 91 (gives 91 x "
       "1001)"},
      {{3, 10}, "narrower than the 4 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
    const auto refusal = cv::store_refusal(c.size, store);
    if (std::string(c.part).empty()) {
      EXPECT_EQ(refusal, std::nullopt);
    } else {
      ASSERT_TRUE(refusal.has_value());
      EXPECT_NE(refusal->find(c.part), std::string::npos) << *refusal;
    }
  }
}

TEST(Resizing, KeepsFlatGreyAndTheRange) {
  const cv::GreyImage flat{10, 10, std::vector<float>(100, 17000.0f)};
  for (cv::Size to : {cv::Size{3, 7}, cv::Size{40, 25}}) {
    const cv::GreyImage out = cv::resized(flat, to);
    ASSERT_EQ(out.sums.size(), size_t(to.width * to.height));
    for (float s : out.sums)
      EXPECT_NEAR(s, 17000.0f, 1.0f);
  }
  // A hard edge grown 4 times overshoots in the filter; the grey stays in range.
  cv::GreyImage edge{2, 1, {0.0f, 25500.0f}};
  for (float s : cv::resized(edge, {8, 1}).sums)
    EXPECT_TRUE(s >= 0.0f && s <= 25500.0f);
}

// The four colours of a 4 x 2 test picture, as colour(x, y).
uint32_t checker(int x, int y) {
  static constexpr uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  return colours[size_t((x + y) % 4)];
}

// Raw BMP bytes from the loader's test maker: the picture above at 24 bits
// with the given changes (header size, height sign, depth).
using pictures_test::BmpSpec;
pictures_test::Bytes bmp_of(uint16_t bits, int32_t height, uint32_t info_size) {
  BmpSpec s;
  s.width = 4;
  s.height = height;
  s.bits = bits;
  s.info_size = info_size;
  const int rows = height < 0 ? -height : height;
  // The maker writes rows_top_down last first, which for a top-down file
  // (negative height) must be the picture's top row first.
  for (int r = 0; r < rows; ++r) {
    pictures_test::Bytes row;
    for (int x = 0; x < 4; ++x) {
      const uint32_t c = checker(x, height < 0 ? rows - 1 - r : r);
      row.insert(row.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
      if (bits == 32) row.push_back(0);
    }
    s.rows_top_down.push_back(row);
  }
  return pictures_test::make_bmp(s);
}

TEST(Decoding, EachFormatGivesItsPixels) {
  const cv::RgbaImage expected = picture(4, 2, checker);
  struct Case {
    const char* name;
    picture_writers::Bytes bytes;
    bool exact;
  };
  const Case cases[] = {
      {"png", picture_writers::png(expected), true},
      {"webp", picture_writers::webp(expected), true},
      {"gif",
       picture_writers::gif(4, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
                            {{0, 1, 2, 3, 1, 2, 3, 0}, {3, 3, 3, 3, 3, 3, 3, 3}}),
       true},
      {"bmp24", bmp_of(24, 2, 40), true},
      {"bmp24_v5", bmp_of(24, 2, 124), true},
      {"bmp32_top_down", bmp_of(32, -2, 40), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cv::Decoded decoded = cv::decode_picture(c.bytes);
    ASSERT_TRUE(decoded.image.has_value()) << decoded.error;
    EXPECT_EQ(decoded.image->width, 4);
    EXPECT_EQ(decoded.image->height, 2);
    EXPECT_EQ(decoded.image->pixels, expected.pixels);
  }
}

TEST(Decoding, JpegKeepsTheLevelsOfFlatAreas) {
  // 16 x 16 blocks of the four level shades survive JPEG's loss.
  const cv::RgbaImage expected =
      picture(64, 16, [](int x, int) { return cv::level_shade[size_t(x / 16)] * 0x010101u; });
  const cv::Decoded decoded = cv::decode_picture(picture_writers::jpeg(expected));
  ASSERT_TRUE(decoded.image.has_value()) << decoded.error;
  const cv::LevelImage levels = cv::levels_of(cv::grey_of(*decoded.image), cv::Dither::none);
  for (int x = 0; x < 64; x += 5)
    EXPECT_EQ(levels.at(x, 8), x / 16) << x;
}

// Run-length rows (compression 1) at 8 bits: SDL2's reader, when built in.
TEST(Decoding, RunLengthBmp) {
  BmpSpec s;
  s.width = 6;
  s.height = 2;
  s.bits = 8;
  s.compression = 1;
  s.palette = {{0, 0, 0}, {255, 255, 255}};
  s.colours_used = 2;
  pictures_test::Bytes file = pictures_test::make_bmp(s);
  // Bottom row: 6 x index 1; top row: 3 x 0, 3 x 1; then the end.
  file.insert(file.end(), {6, 1, 0, 0, 3, 0, 3, 1, 0, 0, 0, 1});
  pictures_test::put32(file, 2, uint32_t(file.size()));
  const cv::Decoded decoded = cv::decode_picture(file);
#ifndef VISTRELL_HAVE_SDL_BMP
  if (!decoded.image) GTEST_SKIP() << "built without SDL2: " << decoded.error;
#endif
  ASSERT_TRUE(decoded.image.has_value()) << decoded.error;
  const cv::LevelImage levels = cv::levels_of(cv::grey_of(*decoded.image), cv::Dither::none);
  EXPECT_EQ(levels.levels, (std::vector<uint8_t>{3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Decoding, RefusesWhatIsNoPicture) {
  const cv::Decoded text = cv::decode_picture(std::vector<uint8_t>(100, 'x'));
  EXPECT_FALSE(text.image.has_value());
  EXPECT_NE(text.error.find("not a picture"), std::string::npos);
  picture_writers::Bytes cut = picture_writers::png(picture(40, 40, checker));
  cut.resize(cut.size() / 2);
  const cv::Decoded broken = cv::decode_picture(cut);
  EXPECT_FALSE(broken.image.has_value());
  EXPECT_NE(broken.error.find("cannot be decoded"), std::string::npos);
}

} // namespace
