// What the checker says against what the real player does: each fixture is
// checked, then its script is run line by line by the program's own
// run_script_line on the headless machine (virtual clock), and the state
// the player leaves must be the one the finding describes.
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "checker_fixture.h"
#include "device/platform.h"
#include "device/services.h"
#include "host/machine/machine.h"
#include "images/image_store.h"
#include "player/script.h"
#include "state/state.h"
#include "tests/support/program_loop.h"

namespace checker_test {
namespace {

// Compares the checker's wording with what the player really does on the same files. Each entry of
// agreements() names a script, a finding with part of its message, and a function that checks the
// player's state afterwards. The test runs the checker first, then sets up a headless machine and
// feeds the script to run_script_line. The player keeps its state in globals such as view_x and
// image_width, so they are reset before and after each case, and the entry's function must run
// before the teardown.
struct Agreement {
  std::string name;
  std::vector<std::string> script;
  std::function<void(Movie&)> more; // other files
  std::string code;                 // the finding
  std::string says;                 // a part of its message
  int lines_run;                    // script lines the player runs
  // The player's state after those lines; results of each run_script_line
  // and the timer starts (milliseconds) it asked for.
  std::function<void(const std::vector<int16_t>&, const std::vector<int64_t>&)> player;
};

void pictures(Movie& m) {
  // The three widths differ (640, 1280 and 800), so image_width alone tells which picture was
  // loaded last.
  m.picture("P.MGB");
  m.picture("W.MGB", 1280, 240);
  m.picture("Q.MGB", 800, 240);
}

std::vector<Agreement> agreements() {
  return {
      {"digit_eaten_by_separator",
       {"W.MGB x120", "-10"},
       nullptr,
       "option-misread",
       "read as x=20",
       1,
       [](auto&, auto&) { EXPECT_EQ(view_x, 20); }},
      {"number_that_does_not_read",
       {"W.MGB x=40 y=oops", "-10"},
       nullptr,
       "option-no-number",
       "ignored",
       1,
       [](auto&, auto&) {
         // The option that reads is kept although the one after it fails: x stays 40 and y stays
         // at 0.
         EXPECT_EQ(view_x, 40);
         EXPECT_EQ(view_y, 0);
       }},
      {"sign_eaten_in_scroll",
       {"W.MGB x:0", "-x-8,40 1", "-k"},
       nullptr,
       "option-misread",
       "x=8,40",
       2,
       [](auto& r, auto&) {
         EXPECT_EQ(r.back(), 0);
         // The minus after -x is taken as the separator, so the step is 8 to the right instead of
         // -8.
         EXPECT_EQ(auto_dx, 8);
         EXPECT_EQ(auto_x_steps, 40);
       }},
      {"centring_after_a_span",
       {"W.MGB h=640 xc", "-10"},
       nullptr,
       "centre-uses-span",
       "starts at 0 instead of 320",
       1,
       [](auto&, auto&) { EXPECT_EQ(view_x, 0); }},
      {"hc_is_xc",
       {"W.MGB hc", "-10"},
       nullptr,
       "option-same-as",
       "the same as `xc`",
       1,
       [](auto&, auto&) {
         // Centring gives (1280 - 640) / 2 = 320 and leaves the span at the full width. In the
         // case above, h=640 has already narrowed the span, so xc gives (640 - 640) / 2 = 0.
         EXPECT_EQ(view_x, 320);
         EXPECT_EQ(span_w, 1280);
       }},
      {"scroll_without_interval",
       {"W.MGB x:0", "-x:8,100", "-k"},
       nullptr,
       "scroll-refused",
       "no interval",
       2,
       [](auto& r, auto&) {
         EXPECT_EQ(r.back(), -2);
         EXPECT_EQ(auto_x_steps, 0);
       }},
      {"negative_wait",
       {"P.MGB", "--5"},
       nullptr,
       "wait-negative",
       "65.036 seconds",
       2,
       [](auto&, auto& ms) {
         ASSERT_FALSE(ms.empty());
         // -5 tenths of a second are -500 ms, which read as an unsigned 16-bit number is 65536 -
         // 500 = 65036.
         EXPECT_EQ(ms.back(), 65036);
       }},
      {"wait_over_the_cap",
       {"P.MGB", "-700"},
       nullptr,
       "wait-clamped",
       "60 seconds",
       2,
       [](auto&, auto& ms) {
         ASSERT_FALSE(ms.empty());
         // 700 tenths would be 70000 ms; the cap of 60 seconds applies instead.
         EXPECT_EQ(ms.back(), 60000);
       }},
      {"interval_wraps",
       {"W.MGB x:0", "-x:4,10 -70000", "-k"},
       nullptr,
       "interval-wraps",
       "is read as -4464",
       2,
       [](auto& r, auto& ms) {
         // The line is accepted even though the number wraps: -70000 + 65536 = -4464. Times 100
         // that is -446400, and adding 7 * 65536 gives the 12352 expected below.
         EXPECT_EQ(r.back(), 0);
         ASSERT_FALSE(ms.empty());
         EXPECT_EQ(ms.back(), 12352); // -4464 tenths, times 100, in 16 bits
       }},
      {"blank_at_start",
       {" P.MGB", "-10"},
       nullptr,
       "blank-start",
       "not-found",
       1,
       [](auto& r, auto&) {
         EXPECT_EQ(r.back(), -3);
         EXPECT_EQ(read_error, 2);
       }},
      {"name_too_long",
       {std::string(70, 'N') + ".MGB", "-10"},
       nullptr,
       "name-too-long",
       "81",
       1,
       [](auto& r, auto&) {
         // The folder's 19 characters and the name's 74 make a path of 93, more than the 81 the
         // message speaks of, and the player reports the file as not found.
         EXPECT_EQ(r.back(), -3);
         EXPECT_EQ(read_error, 2);
       }},
      {"name_in_utf8",
       {"写真.MGB", "-10"},
       [](Movie& m) { m.picture("写真.MGB"); },
       "name-utf8",
       "does not find the file that is there",
       1,
       [](auto& r, auto&) {
         EXPECT_EQ(r.back(), -3);
         EXPECT_EQ(read_error, 2);
       }},
      {"store_cuts",
       {"WIDE.MGB", "-10"},
       [](Movie& m) { m.picture("WIDE.MGB", 5000, 8); },
       "picture-cut",
       "keeps 4096 x 8 of the picture's 5000 x 8",
       1,
       [](auto& r, auto&) {
         EXPECT_EQ(r.back(), 0);
         EXPECT_EQ(image_width, 4096);
       }},
      {"line_longer_than_the_buffer",
       {"P.MGB", "-10" + std::string(LINE_BUFFER_BYTES - 4, ' ') + "Q.MGB"},
       nullptr,
       "line-too-long",
       "a line of its own",
       3,
       [](auto& r, auto&) {
         // The -10 and its blanks come to LINE_BUFFER_BYTES - 1 characters, which fill the buffer
         // together with the terminating zero. Q.MGB is left for the next read, so two script
         // lines take three runs.
         EXPECT_EQ(r.back(), 0);
         EXPECT_EQ(image_width, 800); // the rest of line 2 was a picture line
       }},
      {"hotspot_blank_before_comma",
       {"W.MGB", "-k", "-h H.HOT"},
       [](Movie& m) {
         m.file("H.HOT", "320 ,120 A.TXT\r\n960,120 B.TXT\r\n");
         m.lines("A.TXT", {"P.MGB"});
         m.lines("B.TXT", {"Q.MGB"});
       },
       "hotspot-stops",
       "blank before the comma",
       3,
       [](auto& r, auto&) {
         EXPECT_EQ(r.back(), 0);
         // A.TXT would have left a width of 640 and B.TXT one of 800, so 1280 shows that W.MGB is
         // still the current picture.
         EXPECT_EQ(image_width, 1280); // nothing was chosen
       }},
      {"hotspot_loop",
       {"W.MGB", "-k", "-h H.HOT"},
       [](Movie& m) {
         m.file("H.HOT", "320,120 L.TXT\r\n");
         // L.TXT opens the menu that led to it, so the nesting ends only at the player's depth
         // limit.
         m.lines("L.TXT", {"-h H.HOT"});
       },
       "hotspot-loop",
       "8 deep",
       3,
       [](auto& r, auto&) {
         EXPECT_EQ(r.back(), 0);
         EXPECT_STREQ(aux_path, "-h H.HOT"); // the ninth one gave up
         EXPECT_EQ(image_width, 1280);
       }},
  };
}

class PlayerAgreement : public ::testing::TestWithParam<Agreement> {};

TEST_P(PlayerAgreement, TheFindingDescribesWhatThePlayerDoes) {
  const Agreement& a = GetParam();
  Movie movie;
  pictures(movie);
  if (a.more) a.more(movie);
  std::vector<std::string> device_lines;
  // The fixture strings are UTF-8 while the player reads CP932. A line that cannot be converted is
  // passed on unchanged.
  for (const auto& line : a.script)
    device_lines.push_back(vistrell::host::utf8_to_cp932(line).value_or(line));
  // The UTF-8 case keeps its bytes as written: the checker must see them.
  movie.script(a.name == "name_in_utf8" ? a.script : device_lines);

  const auto all = movie.check();
  // Code and text must be in the same finding; a right code with another explanation does not
  // count.
  const bool said = std::any_of(all.begin(), all.end(), [&](const vistrell::checker::Finding& f) {
    return f.code == a.code && f.message.find(a.says) != std::string::npos;
  });
  EXPECT_TRUE(said) << "want " << a.code << " saying \"" << a.says << "\"; got\n" << listing(all);

  // The globals outlive a test, and an ASSERT that fails below returns before the teardown, so
  // each case starts with its own reset.
  reset_program_state();
  vistrell::host::MachineOptions options;
  options.drives['D'] = movie.drive();
  options.text = false;
  std::string error;
  auto machine = vistrell::host::Machine::create(std::move(options), &error);
  ASSERT_NE(machine, nullptr) << error;
  main_window = vistrell::test::create_test_window(*machine);
  ASSERT_NE(main_window, 0);
  ASSERT_EQ(reserve_image_store(), 0);
  std::snprintf(script_path, sizeof script_path, "%s", script_dos.c_str());
  // The index of the last backslash, 18 for this path, marks where the script's folder ends.
  script_dir_end = static_cast<int16_t>(script_dos.find_last_of('\\'));
  script_file = file_open(script_dos.c_str(), "r");
  ASSERT_NE(script_file, nullptr);
  std::vector<int16_t> results;
  // Each call reads on from where the last one stopped in the file, so the results are in script
  // order and back() belongs to the last line run.
  for (int i = 0; i < a.lines_run; ++i)
    results.push_back(run_script_line(script_file));
  std::vector<int64_t> timer_ms;
  // Read from the machine's trace of service calls, so the requested times are checked without
  // waiting for them.
  for (const auto& call : machine->trace().calls(SVC_set_timer))
    timer_ms.push_back(call.number(2));
  a.player(results, timer_ms);
  // Undoes the setup in reverse: the file and the image store go while the machine still exists,
  // and the globals are reset last.
  file_close(script_file);
  script_file = nullptr;
  release_image_store();
  machine.reset();
  reset_program_state();
}

INSTANTIATE_TEST_SUITE_P(Classes, PlayerAgreement, ::testing::ValuesIn(agreements()),
                         [](const ::testing::TestParamInfo<Agreement>& param) {
                           return param.param.name;
                         });

} // namespace
} // namespace checker_test
