// The vector row conversions against the reference, byte for byte, on
// every instruction set this CPU runs, at every depth and at row lengths
// below, at and between whole vector steps.
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "images/bmp.h"
#include "images/convert.h"

namespace {

struct Depth {
  uint16_t bits;
  bool plain_levels; // the grey map holds only levels 0-3
};

class ConvertTest : public ::testing::TestWithParam<Depth> {};

// The conversions this CPU runs, the reference alone last.
std::vector<const row_target*> runnable_targets() {
  std::vector<const row_target*> out;
  for (int16_t t = 0; t < row_target_count(); ++t)
    if (const row_target* target = row_target_at(t)) out.push_back(target);
  return out;
}

// convert_row as it runs with `target` chosen.
void convert_with(const row_target& target, uint16_t bits, const uint8_t* src, uint8_t* dst,
                  uint32_t groups, const row_tables* tables) {
  const uint32_t done = target.vectors(bits, src, dst, groups, tables);
  convert_row_reference(bits, src + done * group_bytes_of(bits), dst + done * group_out_of(bits),
                        groups - done, tables);
}

// Group counts around the steps of 16-, 32- and 64-byte vectors at each
// depth (a step is 1-64 groups), up to a 4096-pixel row.
std::vector<uint32_t> group_counts(uint16_t bits) {
  const uint32_t per_pixel_groups = bits == 1 ? 8 : 4; // pixels a group
  std::vector<uint32_t> counts;
  for (uint32_t n = 0; n <= 140; ++n)
    counts.push_back(n);
  for (uint32_t width : {640u, 1021u, 2048u, 4096u})
    counts.push_back(width / per_pixel_groups);
  return counts;
}

TEST_P(ConvertTest, VectorsGiveTheReferenceBytes) {
  const Depth depth = GetParam();
  std::mt19937 random(depth.bits);
  uint8_t map[256];
  for (uint8_t& level : map)
    level = static_cast<uint8_t>(random() % (depth.plain_levels ? 4 : 256));
  const uint32_t group_bytes = group_bytes_of(depth.bits);
  const uint32_t group_out = group_out_of(depth.bits);

  for (const row_target* target : runnable_targets()) {
    for (const uint8_t first : {uint8_t{0}, uint8_t{0xFF}}) {
      map[0] = first; // at 1 bit entry 0 decides whether the levels flip
      row_tables tables;
      make_row_tables(depth.bits, map, &tables);
      for (const uint32_t groups : group_counts(depth.bits)) {
        std::vector<uint8_t> source(groups * group_bytes);
        for (uint8_t& b : source)
          b = static_cast<uint8_t>(random());
        // One guard byte past the row: nothing is written beyond it.
        std::vector<uint8_t> expected(groups * group_out + 1, 0xA5);
        std::vector<uint8_t> got(expected);
        convert_row_reference(depth.bits, source.data(), expected.data(), groups, &tables);
        convert_with(*target, depth.bits, source.data(), got.data(), groups, &tables);
        ASSERT_EQ(got, expected) << target->name() << ", " << groups << " groups, map[0] "
                                 << int{first};
        std::vector<uint8_t> chosen(expected.size(), 0xA5);
        convert_row(depth.bits, source.data(), chosen.data(), groups, &tables);
        ASSERT_EQ(chosen, expected) << convert_row_target() << ", " << groups << " groups";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ConvertTest,
                         ::testing::Values(Depth{1, true}, Depth{4, true}, Depth{4, false},
                                           Depth{8, true}, Depth{8, false}, Depth{24, true}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.bits) + "bit" +
                                  (param_info.param.plain_levels ? "" : "_any_map");
                         });

// Every 24-bit colour whose sum lies at a bound of the grey formula, and
// the full range of each channel, in one row.
TEST(ConvertTest24, BoundsOfTheFormula) {
  std::vector<uint8_t> source;
  for (uint32_t v = 0; v < 256; ++v) {
    source.insert(source.end(), {static_cast<uint8_t>(v), 0, 0});
    source.insert(source.end(), {0, static_cast<uint8_t>(v), 0});
    source.insert(source.end(), {0, 0, static_cast<uint8_t>(v)});
    source.insert(source.end(),
                  {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)});
  }
  // Colours whose weighted sum lies on either side of each bound.
  for (uint32_t b = 0; b < 256; ++b) {
    for (uint32_t g = 0; g < 256; ++g) {
      for (uint32_t r = 0; r < 256; r += 5) {
        const uint32_t sum = 11 * b + 59 * g + 30 * r;
        if (sum == 7999 || sum == 8000 || sum == 15999 || sum == 16000 || sum == 22399 ||
            sum == 22400) {
          source.insert(source.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g),
                                       static_cast<uint8_t>(r)});
        }
      }
    }
  }
  while (source.size() % 12 != 0)
    source.push_back(0);
  const uint32_t groups = static_cast<uint32_t>(source.size() / 12);
  uint8_t map[256] = {};
  row_tables tables;
  make_row_tables(24, map, &tables);
  // The levels of the formula itself, one colour at a time.
  std::vector<uint8_t> expected(groups);
  for (uint32_t p = 0; p < 4 * groups; ++p) {
    expected[p / 4] =
        static_cast<uint8_t>(expected[p / 4] | grey_level_of(&source[3 * p]) << (2 * (p % 4)));
  }
  std::vector<uint8_t> reference(groups);
  convert_row_reference(24, source.data(), reference.data(), groups, &tables);
  EXPECT_EQ(reference, expected);
  for (const row_target* target : runnable_targets()) {
    std::vector<uint8_t> got(groups);
    convert_with(*target, 24, source.data(), got.data(), groups, &tables);
    EXPECT_EQ(got, expected) << target->name();
  }
}

} // namespace
