// The battery indicator: the services for each battery state, the library
// on drive J: only, the vertical place of bitmaps of several heights, and
// the refusals (too large a bitmap, no memory, no drawing context).
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "display/battery.h"
#include "host/library/bitmap_library.h"
#include "state/state.h"
#include "tests/frame/frame_fixture.h"

namespace frame_test {
namespace {

using vistrell::host::LibraryBitmap;

// Draws the battery indicator on an emulated machine and compares the numbered shell services it
// asks for, with their arguments, against fixed lists. A test first maps a bitmap library to a
// drive, then calls start, then draw. The order matters because the machine takes over options_
// when it is made, so a library mapped later would not be seen. Each draw works on a cleared
// trace, so indexes into the trace count from that draw's first service.
class Battery : public FrameTest {
protected:
  // Maps a drive to a folder holding a library of these bitmaps; no other
  // library is mapped.
  void library_on(char drive, const std::vector<LibraryBitmap>& bitmaps) {
    const fs::path folder = root_ / std::string(1, drive);
    fs::create_directories(folder);
    std::string error;
    ASSERT_TRUE(vistrell::host::write_library(folder / "UNISHELL.DLL", bitmaps, &error)) << error;
    options_.drives[drive] = folder;
    options_.builtin_library = false;
  }
  void library_on_j(const std::vector<LibraryBitmap>& bitmaps) { library_on('J', bitmaps); }

  void start() {
    make_machine();
    make_program_window();
  }

  // The trace is cleared after the state is set and before the indicator is drawn, so the returned
  // list holds this one draw and nothing from start-up or an earlier state.
  std::vector<uint16_t> draw(int state) {
    machine_->shell().set_battery(state);
    trace().clear();
    draw_battery_indicator();
    return trace().services();
  }
};

// Indexed by battery state: state 0 looks up BTL0 and state 4 looks up AC. State 5 has no entry.
const char* const names[5] = {"BTL0", "BTL1", "BTL2", "BTL3", "AC"};

TEST_F(Battery, EachStateDrawsItsBitmapFromDriveI) {
  const auto bitmaps = vistrell::host::builtin_bitmaps();
  library_on('I', bitmaps);
  start();
  for (int state = 0; state <= 4; ++state) {
    SCOPED_TRACE(state);
    // The context from 69 is the first thing taken and the last given back, by 70. The bitmap made
    // by 67 goes to 68 once 88 has drawn it. Stopping on a mismatch keeps the indexed reads below
    // from reaching for missing records.
    const std::vector<uint16_t> expected = {69, 177, 108, 67, 92, 71, 88, 68, 70};
    ASSERT_EQ(draw(state), expected);
    const auto info = trace().calls(108)[0];
    EXPECT_EQ(info.text(0), "I:\\UNISHELL.DLL");
    EXPECT_EQ(info.text(1), names[state]);
    EXPECT_EQ(trace().calls(92)[0].text(0), "I:\\UNISHELL.DLL");
    EXPECT_EQ(trace().calls(92)[0].text(1), names[state]);
    EXPECT_EQ(trace().calls(71)[0].number(1), trace().calls(92)[0].result);

    uint16_t height = 0, width = 0;
    for (const auto& b : bitmaps)
      if (b.name == names[state]) width = b.width, height = b.height;
    // A height still at 0 means the library has no bitmap of that name, and the placement below
    // would be computed from nothing.
    ASSERT_NE(height, 0);
    const auto blit = trace().calls(88)[0];
    const int64_t context = trace().calls(69)[0].result;
    const int64_t bitmap = trace().calls(67)[0].result;
    // The cast applies before the division, so the expected y is half of an unsigned 16-bit
    // difference, not of a signed one.
    const std::vector<int64_t> expected_blit = {
        context, 600,       static_cast<uint16_t>(20 - height) / 2, width, height, bitmap, 0,
        0,       0x00EE0086};
    for (size_t a = 0; a < expected_blit.size(); ++a)
      EXPECT_EQ(blit.number(a), expected_blit[a]);
    EXPECT_EQ(trace().calls(68)[0].number(0), bitmap);
    EXPECT_EQ(trace().calls(70)[0].number(0), main_window);
    EXPECT_EQ(trace().calls(70)[0].number(1), context);
  }
  const std::vector<uint16_t> nothing = {69, 177, 70};
  EXPECT_EQ(draw(5), nothing); // no bitmap for that state; the context is still given back
  EXPECT_EQ(machine_->platform().heap().blocks(), 0u);
}

TEST_F(Battery, LibraryOnlyOnDriveJIsFoundForBothLookups) {
  library_on_j(vistrell::host::builtin_bitmaps());
  start();
  // Drive I: is tried first in both lookups, so 108 and 92 each appear twice. The drive found by
  // 108 is not remembered for 92.
  const std::vector<uint16_t> expected = {69, 177, 108, 108, 67, 92, 92, 71, 88, 68, 70};
  ASSERT_EQ(draw(4), expected);
  EXPECT_EQ(trace().calls(108)[0].text(0), "I:\\UNISHELL.DLL");
  EXPECT_EQ(trace().calls(108)[1].text(0), "J:\\UNISHELL.DLL");
  EXPECT_EQ(trace().calls(92)[0].text(0), "I:\\UNISHELL.DLL");
  EXPECT_EQ(trace().calls(92)[1].text(0), "J:\\UNISHELL.DLL");
  EXPECT_EQ(trace().calls(92)[1].text(1), "AC");
}

TEST_F(Battery, HeightsPlaceTheBitmapOnUnsigned16BitArithmetic) {
  const uint16_t heights[5] = {16, 15, 20, 21, 40};
  // Height 15 gives 5 / 2 = 2. Height 21 gives 20 - 21 = -1, which wraps to 65535 and halves to
  // 32767; height 40 gives 65516 / 2 = 32758.
  const int64_t ys[5] = {2, 2, 0, 32767, 32758};
  std::vector<LibraryBitmap> bitmaps;
  for (int i = 0; i < 5; ++i)
    bitmaps.push_back(LibraryBitmap::blank(names[i], 24, heights[i]));
  library_on_j(bitmaps);
  start();
  for (int state = 0; state <= 4; ++state) {
    SCOPED_TRACE(heights[state]);
    draw(state);
    ASSERT_EQ(trace().count(88), 1u);
    EXPECT_EQ(trace().calls(88)[0].number(1), 600);
    EXPECT_EQ(trace().calls(88)[0].number(2), ys[state]);
  }
}

TEST_F(Battery, BitmapsOf64KiBOrMoreAreRefused) {
  // 1024 x 256 at two bits a pixel is 65536 bytes; 1020 x 256 is 65280.
  library_on_j({LibraryBitmap::blank("AC", 1024, 256), LibraryBitmap::blank("BTL0", 1020, 256)});
  start();
  // The refusal comes after the size is known from 108 and before 67, so there is no bitmap to
  // delete and just the context goes back.
  const std::vector<uint16_t> refused = {69, 177, 108, 108, 70};
  EXPECT_EQ(draw(4), refused);
  EXPECT_EQ(trace().count(88), 0u);
  draw(0);
  EXPECT_EQ(trace().count(88), 1u);
}

TEST_F(Battery, WithoutMemoryForTheBitsNothingIsDrawnAndAllIsGivenBack) {
  library_on('I', vistrell::host::builtin_bitmaps());
  start();
  // Set after start, so the machine and window are made with memory available and the shortage
  // meets the draw alone.
  machine_->platform().heap().set_budget(0);
  // The bitmap from 67 already exists when the memory is refused, so 68 must still delete it; 92,
  // 71 and 88 are skipped.
  const std::vector<uint16_t> expected = {69, 177, 108, 67, 68, 70};
  EXPECT_EQ(draw(2), expected);
}

TEST_F(Battery, WithoutADrawingContextNothingElseIsAsked) {
  start();
  // With no window, 69 answers 0. There is then no context to give back, so 70 must be absent as
  // well.
  main_window = 0;
  machine_->shell().set_battery(1);
  trace().clear();
  draw_battery_indicator();
  ASSERT_EQ(trace().services(), std::vector<uint16_t>{69});
  EXPECT_EQ(trace().calls(69)[0].result, 0);
}

} // namespace
} // namespace frame_test
