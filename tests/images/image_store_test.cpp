// The image store's reservation fallbacks under a far-heap budget, its
// release, and the placement of picture rows in the banks.
#include <gtest/gtest.h>
#include <ostream>

#include "images/image_store.h"
#include "tests/images/picture_files.h"

namespace pictures_test {
namespace {

// Byte sizes that the budgets below are summed from: the grey map, then one bank of 252 or 240
// units of 256 bytes. Four small banks take 12288 bytes less than four big ones.
constexpr uint64_t GREY = 256;
constexpr uint64_t BIG_BANK = 252 * 256;
constexpr uint64_t SMALL_BANK = 240 * 256;

struct ReserveCase {
  const char* name;
  // Bytes the far heap may give out in all; nullopt sets no limit.
  std::optional<uint64_t> budget;
  int16_t result;
  int32_t bank_rows;
  int16_t scratch;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ReserveCase& c, std::ostream* out) { *out << c.name; }

class ReserveTest : public PictureTest, public ::testing::WithParamInterface<ReserveCase> {
protected:
  // Left empty because the body calls start itself, with the budget of its case.
  void SetUp() override {}
};

TEST_P(ReserveTest, TakesTheLargestSizesThatFit) {
  const ReserveCase& c = GetParam();
  start(c.budget);
  EXPECT_EQ(reserve_result, c.result);
  EXPECT_EQ(bank_rows, c.bank_rows);
  EXPECT_EQ(scratch_size, c.scratch);
  EXPECT_EQ(scratch_buffer != nullptr, c.scratch > 0);
  // A reservation holds all its banks or none; a failed one leaves no bank behind.
  for (uint8_t* bank : banks)
    EXPECT_EQ(bank != nullptr, c.result == 0);
  // The grey map outlives a failure of the banks: GreyMapOnly gives -1 and still has it. No limit
  // counts as enough.
  EXPECT_EQ(grey_map != nullptr, c.budget.value_or(GREY) >= GREY);
}

// BigBanksOneShort leaves 12287 bytes once four small banks are taken, so the scratch falls one
// step of 3072, from 12288 to 9216.
INSTANTIATE_TEST_SUITE_P(
    Budgets, ReserveTest,
    ::testing::Values(ReserveCase{"Unlimited", std::nullopt, 0, 252, 12288},
                      ReserveCase{"ExactlyBigBanksAndScratch", GREY + 4 * BIG_BANK + 12288, 0, 252,
                                  12288},
                      ReserveCase{"ScratchOneShort", GREY + 4 * BIG_BANK + 12287, 0, 252, 9216},
                      ReserveCase{"Scratch6144", GREY + 4 * BIG_BANK + 9215, 0, 252, 6144},
                      ReserveCase{"Scratch3072", GREY + 4 * BIG_BANK + 4000, 0, 252, 3072},
                      ReserveCase{"NoScratch", GREY + 4 * BIG_BANK + 3071, 0, 252, 0},
                      // The first attempt's blocks must be freed before the second.
                      ReserveCase{"BigBanksOneShort", GREY + 4 * BIG_BANK - 1, 0, 240, 9216},
                      ReserveCase{"SmallBanksOnly", GREY + 4 * SMALL_BANK, 0, 240, 0},
                      ReserveCase{"SmallBanksOneShort", GREY + 4 * SMALL_BANK - 1, -1, 0, 0},
                      ReserveCase{"GreyMapOnly", GREY, -1, 0, 0},
                      ReserveCase{"NothingAtAll", GREY - 1, -1, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PictureTest, ReleaseTwiceAndAfterFailureClearsEverything) {
  // No limit reserves everything; 256 bytes hold the grey map alone, so release also meets a
  // half-filled store.
  for (std::optional<uint64_t> budget :
       {std::optional<uint64_t>{}, std::optional<uint64_t>{GREY}}) {
    start(budget);
    EXPECT_EQ(release_image_store(), 0);
    EXPECT_EQ(release_image_store(), 0);
    for (uint8_t* bank : banks)
      EXPECT_EQ(bank, nullptr);
    EXPECT_EQ(grey_map, nullptr);
    EXPECT_EQ(scratch_buffer, nullptr);
    // Every block went back: the whole budget can be had again.
    EXPECT_EQ(reserve_image_store(), budget ? -1 : 0);
  }
}

TEST_F(PictureTest, SizeBeforeAnyPictureIsZero) {
  // Start at 1 so that the zeros must come from the call.
  uint16_t width = 1, height = 1;
  get_image_size(&width, &height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

// A bank holds bank_rows / units whole rows, and a row takes units * 256 bytes. At width 2049 a
// row is 3 units, so 252 / 3 = 84 rows fit; row 85 is the second row of bank 1, at offset 768.
struct RowCase {
  int32_t bank_rows;
  uint16_t width;
  int16_t units;
  int32_t row;
  int bank;
  int32_t offset;
};

TEST_F(PictureTest, RowsLieInBanksWithoutGaps) {
  const RowCase cases[] = {
      {252, 640, 1, 251, 0, 251 * 256},  {252, 640, 1, 252, 1, 0},
      {252, 640, 1, 1007, 3, 251 * 256}, {240, 4096, 4, 59, 0, 59 * 1024},
      {240, 4096, 4, 60, 1, 0},          {240, 4096, 4, 239, 3, 59 * 1024},
      {252, 1024, 1, 300, 1, 48 * 256},  {252, 1025, 2, 126, 1, 0},
      {252, 2049, 3, 85, 1, 768},        {252, 3073, 4, 63, 1, 0},
  };
  // Only addresses are computed under the changed bank_rows; the store's own value is put back at
  // the end.
  const int32_t held = bank_rows;
  for (const RowCase& c : cases) {
    bank_rows = c.bank_rows;
    EXPECT_EQ(row_units_of(c.width), c.units) << c.width;
    EXPECT_EQ(stored_row_address(c.row, c.units), banks[c.bank] + c.offset)
        << "width " << c.width << " row " << c.row;
  }
  bank_rows = held;
}

} // namespace
} // namespace pictures_test
