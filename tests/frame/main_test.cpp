// The entry function on the emulated handheld: the start-up and shut-down
// orders, the exit value, the refusals that give 255, and what start-up
// does with a missing script or without memory for pictures.
#include <gtest/gtest.h>

#include "frame/main.h"
#include "state/state.h"
#include "tests/frame/frame_fixture.h"

namespace frame_test {
namespace {

// The services of the frame's own start-up and shut-down.
const std::vector<uint16_t> frame_services = {104, 97,  10,  6,   156, 16, 31,  43,
                                              128, 130, 132, 178, 11,  98, 129, 4};

class FrameMain : public FrameTest {};

TEST_F(FrameMain, StartsAndEndsInOrderAndWritesTheMemoryFileLast) {
  write_list({write_script("S0.TXT", {"-k"})});
  write_memory(12, 5); // slot 5 has no entry: slot 0 is used and written back
  options_.until_ms = 500;
  make_machine();

  EXPECT_EQ(run_program(), 0);

  const std::vector<uint16_t> expected = {104, 97,  10,  6,   156, 16, 31, 43,  128, 130,
                                          132, 178, 104, 129, 4,   11, 98, 104, 178};
  EXPECT_EQ(services_among(frame_services), expected);

  const auto levels = trace().calls(104);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0].number(0), 2); // device_level
  EXPECT_EQ(levels[1].number(0), 2);
  EXPECT_EQ(levels[2].number(0), levels[0].result); // the level found at start
  const auto switches = trace().calls(178);
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_EQ(switches[0].number(0), 1);
  EXPECT_EQ(switches[1].number(0), 0);

  const uint16_t window = static_cast<uint16_t>(trace().calls(6).at(0).result);
  EXPECT_NE(window, 0);
  EXPECT_EQ(trace().calls(6)[0].text(1), "VISTRELL");
  EXPECT_EQ(trace().calls(16).at(0).number(0), window);
  EXPECT_EQ(trace().calls(16)[0].number(1), 5);
  const auto attach = trace().calls(128).at(0);
  EXPECT_EQ(attach.number(0), trace().calls(97).at(0).result);
  EXPECT_EQ(attach.number(1), window);
  EXPECT_EQ(trace().calls(130).at(0).number(0), attach.result);
  EXPECT_EQ(trace().calls(129).at(0).number(0), attach.result);
  EXPECT_EQ(trace().calls(11).at(0).text(0), "VISTRELL");
  EXPECT_EQ(trace().calls(9).size(), 1u); // close destroys the window

  // The create message posted the first tick to the window being made.
  const auto posts = trace().calls(3);
  ASSERT_FALSE(posts.empty());
  EXPECT_EQ(posts[0].number(0), window);
  EXPECT_EQ(posts[0].number(1), 0x401);

  EXPECT_EQ(memory_file(), "12\r\n0\r\n");
  EXPECT_EQ(script_file, nullptr);
}

TEST_F(FrameMain, RefusedClassGives255AndWritesNothing) {
  write_list({write_script("S0.TXT", {"-k"})});
  make_machine();
  override_service(10, 0);

  EXPECT_EQ(run_program(), 255);
  const std::vector<uint16_t> expected = {104, 97, 98, 104};
  EXPECT_EQ(services_among(frame_services), expected);
  EXPECT_EQ(trace().calls(98).at(0).number(0), trace().calls(97).at(0).result);
  EXPECT_EQ(trace().calls(104).back().number(0), trace().calls(104).front().result);
  EXPECT_FALSE(exists(software_folder + "/VISTRELL.TMP"));
}

TEST_F(FrameMain, RefusedWindowGives255AfterUnregistering) {
  write_list({write_script("S0.TXT", {"-k"})});
  make_machine();
  override_service(6, 0);

  EXPECT_EQ(run_program(), 255);
  const std::vector<uint16_t> expected = {104, 97, 10, 11, 98, 104};
  EXPECT_EQ(services_among(frame_services), expected);
  EXPECT_EQ(trace().calls(104).back().number(0), trace().calls(104).front().result);
  EXPECT_EQ(script_file, nullptr); // the script opened at start-up was closed
  EXPECT_FALSE(exists(software_folder + "/VISTRELL.TMP"));
}

TEST_F(FrameMain, MissingScriptSoundsTwoTonesBeforeTheWindowAndRunsOn) {
  const std::string missing = list_dos + "NONE.TXT";
  write_list({missing});
  write_memory(12, 0);
  options_.until_ms = 300;
  make_machine();

  EXPECT_EQ(run_program(), 0);
  size_t tones_before_window = 0;
  for (size_t i = 0; i < first_of(6); ++i)
    if (trace().records()[i].service == 157) ++tones_before_window;
  EXPECT_EQ(tones_before_window, 2u);
  EXPECT_EQ(error_tones(), 2u);
  EXPECT_EQ(std::string(aux_path), missing);
  EXPECT_EQ(trace().count(32), 0u); // no script runs
  EXPECT_EQ(memory_file(), "12\r\n0\r\n");
}

TEST_F(FrameMain, OutOfMemoryOpensNoScriptAndSaysSo) {
  write_list({write_script("S0.TXT", {"-5", "-k"})});
  write_memory(12, 0);
  options_.far_heap = 1000;
  options_.until_ms = 300;
  make_machine();

  EXPECT_EQ(run_program(), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(trace().count(32), 0u); // the wait never ran: no script was open
  bool said = false;
  for (const auto& r : trace().calls(96))
    if (r.number(1) == 260 && r.number(2) == 110 && r.text(3) == "メモリ不足です。" &&
        r.number(4) == 16)
      said = true;
  EXPECT_TRUE(said);
}

TEST_F(FrameMain, WithoutAListItStillRunsQuietly) {
  options_.until_ms = 300;
  make_machine();

  EXPECT_EQ(run_program(), 0);
  EXPECT_EQ(error_tones(), 0u);
  EXPECT_EQ(trace().count(6), 1u);
  EXPECT_EQ(trace().count(2) > 1, true); // the loop ran
  EXPECT_FALSE(exists(software_folder + "/VISTRELL.TMP"));
}

} // namespace
} // namespace frame_test
