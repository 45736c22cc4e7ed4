// The script player on a test drive: directive lines, picture lines with
// their options, automatic scroll, hotspots, the rewind and long lines.
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "device/platform.h"
#include "player/script.h"
#include "player_fixture.h"
#include "state/state.h"

namespace {

using player_test::PlayerTest;

// Feeds script lines to run_script_line and checks the globals, the screen memory and the recorded
// shell calls afterwards. Each call runs one line from the file's current position: a directive
// when it starts with a dash, otherwise a picture name with option words. The result is 0 for a
// line that was dealt with, -1 without a script, -2 for a scroll or hotspot line that cannot be
// carried out and -3 for a picture that cannot be loaded. State persists between calls, so tests
// preset values that no expected result uses.
class ScriptTest : public PlayerTest {
protected:
  // Writes D:\MOVIES\SHOW.TXT with the lines and opens it as the script.
  dos_file* script(const std::vector<std::string>& lines) {
    write_lines('d', "MOVIES/SHOW.TXT", lines);
    return open_script("D:\\MOVIES\\SHOW.TXT");
  }
  // Runs one line alone as a script.
  int16_t run_one(const std::string& line) {
    dos_file* f = script({line});
    const int16_t r = run_script_line(f);
    // Closing here lets the next case rewrite SHOW.TXT, and the null pointer keeps TearDown from
    // closing the file a second time.
    file_close(script_file);
    script_file = nullptr;
    return r;
  }
};

TEST_F(ScriptTest, NoScriptIsMinusOne) {
  // Left-over errors must be cleared even when there is no script to run.
  status = 2;
  read_error = 9;
  EXPECT_EQ(run_script_line(nullptr), -1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_error, 0);
}

struct DirectiveCase {
  const char* line;
  int16_t paused;
  // The sign after "-k" chooses the bits: "-" gives 1, "|" gives 2 and "+" gives 3; anything else
  // gives 0. The other rows keep the preset 7.
  uint16_t wrap;
  // The number counts tenths of a second: 25 gives 2500 ms, and 700 is held at 60000. No number
  // means 1000. A negative wait becomes a large unsigned one, 65536 - 500 = 65036.
  std::vector<int64_t> timers; // times of the timer starts
  // Pairs are played until a word is no complete pair, so "440,10 880,x" gives one tone. If not
  // even the first is one, a single default tone of 1400,2 sounds.
  std::vector<std::pair<int64_t, int64_t>> tones;
  // A level from 0 to 3 fills the screen with level x 0x55. A missing number and the out-of-range
  // 5 and -1 all give level 1, that is 0x55.
  int fill; // screen byte after, -1 untouched
  // 2 is the preset and stands for no change, so the count of shell calls below also relies on no
  // row setting level 2.
  int16_t device_level;
  int16_t battery;
};

TEST_F(ScriptTest, DirectiveLinesLeaveWhatTheySay) {
  const DirectiveCase cases[] = {
      {"-k", 1, 0, {}, {}, -1, 2, 0},
      {"-k -", 1, 1, {}, {}, -1, 2, 0},
      {"-K|", 1, 2, {}, {}, -1, 2, 0},
      {"-k \t+", 1, 3, {}, {}, -1, 2, 0},
      {"-k x", 1, 0, {}, {}, -1, 2, 0},
      {"-", 0, 7, {1000}, {}, -1, 2, 0},
      {"-q", 0, 7, {1000}, {}, -1, 2, 0},
      {"-25", 0, 7, {2500}, {}, -1, 2, 0},
      {"- 25", 0, 7, {2500}, {}, -1, 2, 0},
      {"-700", 0, 7, {60000}, {}, -1, 2, 0},
      {"--5", 0, 7, {65036}, {}, -1, 2, 0}, // -500 ms as a 16-bit product
      {"-c", 0, 7, {}, {}, 0x55, 2, 0},
      {"-c5", 0, 7, {}, {}, 0x55, 2, 0},
      {"-c -1", 0, 7, {}, {}, 0x55, 2, 0},
      {"-c0", 0, 7, {}, {}, 0x00, 2, 0},
      {"-C 3", 0, 7, {}, {}, 0xFF, 2, 0},
      {"-b 440,10 880,x", 0, 7, {}, {{440, 10}}, -1, 2, 0},
      {"-b 440,10\t880, 5", 0, 7, {}, {{440, 10}, {880, 5}}, -1, 2, 0},
      {"-b", 0, 7, {}, {{1400, 2}}, -1, 2, 0},
      {"-b x 440,10", 0, 7, {}, {{1400, 2}}, -1, 2, 0},
      {"-a", 0, 7, {}, {}, -1, 2, 1},
      {"-p3", 0, 7, {}, {}, -1, 3, 0},
      {"-P -1", 0, 7, {}, {}, -1, -1, 0},
      {"-p", 0, 7, {}, {}, -1, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    paused = 0;
    wrap_flags = 7; // only "-k" touches it
    device_level = 2;
    battery_shown = 0;
    timer_armed = 0;
    // 0xAA is what a fill with level 2 would leave, so a "-c2" row could not be told from an
    // untouched screen.
    std::memset(screen_memory(), 0xAA, SCREEN_BYTES);
    trace().clear();
    EXPECT_EQ(run_one(c.line), 0);
    EXPECT_EQ(paused, c.paused);
    EXPECT_EQ(wrap_flags, c.wrap);
    EXPECT_EQ(timer_starts(), c.timers);
    EXPECT_EQ(timer_armed, c.timers.empty() ? 0 : 1);
    EXPECT_EQ(tones(), c.tones);
    const uint8_t* screen = screen_memory();
    const int expected_fill = c.fill < 0 ? 0xAA : c.fill;
    EXPECT_EQ(screen[0], expected_fill);
    EXPECT_EQ(screen[SCREEN_BYTES - 1], expected_fill);
    EXPECT_EQ(device_level, c.device_level);
    const auto levels = trace().calls(104);
    ASSERT_EQ(levels.size(), c.device_level != 2 ? 1u : 0u);
    if (!levels.empty()) {
      EXPECT_EQ(levels[0].number(0), c.device_level);
    }
    EXPECT_EQ(battery_shown, c.battery);
    EXPECT_EQ(repaints(), 0u);
  }
}

TEST_F(ScriptTest, WaitWhoseTimerCannotStartIsSkipped) {
  // A wait without a timer is passed over with result 0. An automatic scroll in the same position
  // gives -2 instead.
  machine_->fail_next_timer_starts(1);
  EXPECT_EQ(run_one("-5"), 0);
  EXPECT_EQ(timer_armed, 0);
  EXPECT_EQ(paused, 0);
}

struct OptionCase {
  uint32_t width;
  const char* options;
  // The number is read from the word's third byte, so x120 means 20. Given x values are cut
  // towards zero to a multiple of 4: 123 gives 120 and -322 gives -320. Centring uses the 640 x
  // 240 screen: (800 - 640) / 2 = 80 and (300 - 240) / 2 = 30.
  int16_t view_x, view_y, span_w, span_h;
  // A colon in second place sets a wrap bit, 1 for x and h and 2 for y and v, even when no usable
  // number follows.
  uint16_t wrap;
  // h and v cut a centred strip out of the picture: v=100 of 300 rows runs from 100 to 200, and
  // h=403 is cut to 400 columns, 200 to 600. Centring the view then uses the strip's size, so yc
  // after v=100 gives (100 - 240) / 2 = -70.
  int16_t left, top, right, bottom;
};

TEST_F(ScriptTest, PictureOptionWords) {
  write_mgb('d', "MOVIES/W800.MGB", 800, 300);
  write_mgb('d', "MOVIES/W802.MGB", 802, 300);
  const OptionCase cases[] = {
      {800, "", 0, 0, 800, 300, 0, 0, 0, 800, 300},
      {800, "x120", 20, 0, 800, 300, 0, 0, 0, 800, 300},
      {800, "x=-322", -320, 0, 800, 300, 0, 0, 0, 800, 300},
      {800, "X=123", 120, 0, 800, 300, 0, 0, 0, 800, 300},
      {800, "x:120", 120, 0, 800, 300, 1, 0, 0, 800, 300},
      {800, "xc", 80, 0, 800, 300, 0, 0, 0, 800, 300},
      {800, "XC:", 80, 0, 800, 300, 1, 0, 0, 800, 300},
      {800, "yc", 0, 30, 800, 300, 0, 0, 0, 800, 300},
      {800, "y:7", 0, 7, 800, 300, 2, 0, 0, 800, 300},
      {800, "v=100 yc", 0, -70, 800, 100, 0, 0, 100, 800, 200},
      {800, "h=403", 0, 0, 400, 300, 0, 200, 0, 600, 300},
      {800, "h:400 xc", 0 - 120, 0, 400, 300, 1, 200, 0, 600, 300},
      {802, "hc", 81, 0, 800, 300, 0, 1, 0, 801, 300},
      {802, "xc", 80, 0, 802, 300, 0, 0, 0, 802, 300},
      {800, "x:", 0, 0, 800, 300, 1, 0, 0, 800, 300},
      {800, "xq", 0, 0, 800, 300, 0, 0, 0, 800, 300},
      {800, "x 40", 40, 0, 800, 300, 0, 0, 0, 800, 300}, // the number after the blank
      {800, "x=8 x=16", 16, 0, 800, 300, 0, 0, 0, 800, 300},
      {800, "zoom\tx=7 y=9", 4, 9, 800, 300, 0, 0, 0, 800, 300},
      {800, "x=8 v:a", 8, 0, 800, 300, 2, 0, 0, 800, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string name = c.width == 800 ? "W800.MGB" : "W802.MGB";
    std::string line = name;
    if (*c.options != '\0') line += std::string(" ") + c.options;
    wrap_flags = 0;
    trace().clear();
    ASSERT_EQ(run_one(line), 0);
    EXPECT_EQ(view_x, c.view_x);
    EXPECT_EQ(view_y, c.view_y);
    EXPECT_EQ(span_w, c.span_w);
    EXPECT_EQ(span_h, c.span_h);
    EXPECT_EQ(wrap_flags, c.wrap);
    EXPECT_EQ(left_bound, c.left);
    EXPECT_EQ(top_bound, c.top);
    EXPECT_EQ(right_bound, c.right);
    EXPECT_EQ(bottom_bound, c.bottom);
    EXPECT_STREQ(aux_path, "");
    EXPECT_EQ(repaints(), 0u);
    EXPECT_TRUE(tones().empty());
  }
}

TEST_F(ScriptTest, PictureIsDrawnAndItsLineRecorded) {
  write_mgb('d', "MOVIES/P.MGB", 640, 240, 3);
  dos_file* f = script({"-1", "P.MGB", "-k"});
  std::memset(screen_memory(), 0, SCREEN_BYTES);
  EXPECT_EQ(run_script_line(f), 0); // the wait
  EXPECT_EQ(run_script_line(f), 0); // the picture
  // section_pos keeps the offset at which the picture's line begins, not where reading goes on.
  EXPECT_EQ(section_pos, 4);        // "-1" CR LF
  EXPECT_EQ(screen_memory()[0], 0xFF);
  // The last screen byte of a 640 x 240 picture: row 239, and 640 pixels at four to a byte end at
  // byte 159.
  EXPECT_EQ(screen_memory()[239 * SCREEN_ROW_BYTES + 159], 0xFF);
}

struct FailureCase {
  std::string line;
  // A status of 1 survives a missing file, whereas data that is no picture replaces it with 3. A
  // missing file shows only in read_error.
  uint16_t status_before;
  uint16_t status;
  int32_t read_error;
  std::string aux;
};

TEST_F(ScriptTest, PictureThatCannotBeLoaded) {
  write_mgb('d', "MOVIES/SHORT.MGB", 16, 4);
  {
    // Four rows announced, the file ends after the header and one row.
    std::string bytes = read('d', "MOVIES/SHORT.MGB");
    write('d', "MOVIES/SHORT.MGB", bytes.substr(0, 12 + 4));
  }
  write('d', "MOVIES/BAD.BMP", "not a picture at all, only text");
  const std::string long_name(90, 'L');
  // The name is the text up to the first blank, so a line starting with a blank has an empty name
  // and resolves to the folder itself. The long name is cut so that the whole path stays at 81
  // bytes.
  const FailureCase cases[] = {
      {"NOPE.MGB x=4", 0, 0, 2, "D:\\MOVIES\\NOPE.MGB"},
      {"NOPE.MGB", 1, 1, 2, "D:\\MOVIES\\NOPE.MGB"},
      {" blank.mgb", 0, 0, 2, "D:\\MOVIES\\"},
      {"BAD.BMP", 0, 3, 0, "D:\\MOVIES\\BAD.BMP"},
      {"BAD.BMP", 1, 3, 0, "D:\\MOVIES\\BAD.BMP"},
      {long_name, 0, 0, 2, ("D:\\MOVIES\\" + long_name).substr(0, 81)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    status = c.status_before;
    wrap_flags = 3;
    // 44 is a marker: the zeros below can only come from the reset that precedes the load.
    view_x = view_y = span_w = span_h = 44;
    trace().clear();
    EXPECT_EQ(run_one(c.line), -3);
    EXPECT_EQ(wrap_flags, 0); // the view is reset before the load
    EXPECT_EQ(view_x, 0);
    EXPECT_EQ(view_y, 0);
    EXPECT_EQ(span_w, 0);
    EXPECT_EQ(span_h, 0);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(read_error, c.read_error);
    EXPECT_EQ(std::string(aux_path), c.aux);
    EXPECT_EQ(repaints(), 1u);
    const auto posts = trace().calls(3);
    // The repaint must be the only message posted, so its arguments can be checked on the first
    // record.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].number(0), main_window);
    EXPECT_EQ(posts[0].number(2), 0);
    EXPECT_EQ(posts[0].number(3), 0);
    EXPECT_EQ(tones(), (std::vector<std::pair<int64_t, int64_t>>{{1400, 2}, {1400, 2}}));
  }

  // The MGB read that breaks off reports where it stopped; the next call
  // clears the read failure.
  status = 0;
  EXPECT_EQ(run_one("SHORT.MGB"), -3);
  EXPECT_EQ(status, 2);
  // The file was cut to 16 bytes, so the reported position has to lie within it.
  EXPECT_GT(read_error, 0);
  EXPECT_LE(read_error, 16);
  EXPECT_EQ(run_one("-k"), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_error, 0);
}

TEST_F(ScriptTest, AutomaticScrollArmsTheTimer) {
  struct Case {
    // Each pair is a step and its count, and the lone number is the interval in tenths of a
    // second, with the last one winning: "3 4" gives 400. 700 is held at 60000, and -3 wraps to
    // 65536 - 300 = 65236. One positive step count is enough, as x=5,0 beside y=0,3 shows.
    const char* line;
    uint16_t wrap;
    int16_t dx, dy, x_steps, y_steps;
    uint16_t interval;
  } cases[] = {
      {"-x:4,100 5", 1, 4, 0, 100, 0, 500},
      {"-y=-2,50 10", 0, 0, -2, 0, 50, 1000},
      {"-X=1,2 y:3,4 700", 2, 1, 3, 2, 4, 60000},
      {"-x=1,2 3 4", 0, 1, 0, 2, 0, 400},
      {"-y=0,3 x=5,0 1", 0, 5, 0, 0, 3, 100},
      {"-x=1,2 -3", 0, 1, 0, 2, 0, 65236}, // -300 ms as a 16-bit product
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    wrap_flags = 0;
    timer_armed = 0;
    trace().clear();
    EXPECT_EQ(run_one(c.line), 0);
    EXPECT_EQ(timer_armed, 1);
    EXPECT_EQ(timer_starts(), std::vector<int64_t>{c.interval});
    EXPECT_EQ(wrap_flags, c.wrap);
    EXPECT_EQ(auto_dx, c.dx);
    EXPECT_EQ(auto_dy, c.dy);
    EXPECT_EQ(auto_x_steps, c.x_steps);
    EXPECT_EQ(auto_y_steps, c.y_steps);
    EXPECT_EQ(auto_interval, c.interval);
  }
}

TEST_F(ScriptTest, AutomaticScrollThatCannotRun) {
  struct Case {
    const char* line;
    bool timer_fails;
    size_t starts;
  } cases[] = {
      {"-x:4,100", false, 0},                            // no interval
      {"-x:4,0 5", false, 0},                            // no positive step count
      {"-x4,100 5", false, 0},                           // the pair starts at the word's third byte
      {"-x:4,100 0", false, 0},                          // a zero interval
      {"-x", false, 0},         {"-x:4,100 5", true, 1}, // the timer does not start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    wrap_flags = 2;
    trace().clear();
    // The failure is used up by the one start this row attempts; the other rows are refused before
    // they reach the timer.
    if (c.timer_fails) machine_->fail_next_timer_starts(1);
    EXPECT_EQ(run_one(c.line), -2);
    EXPECT_EQ(timer_armed, 0);
    EXPECT_EQ(trace().count(32), c.starts);
    // The scroll values must be empty after every refusal, even where line and interval were good
    // and only the timer failed.
    EXPECT_EQ(auto_dx, 0);
    EXPECT_EQ(auto_x_steps, 0);
    EXPECT_EQ(auto_interval, 0);
    EXPECT_STREQ(aux_path, c.line);
    EXPECT_EQ(repaints(), 0u);
    EXPECT_TRUE(tones().empty());
    // Only bit 2 is tested, since a colon after x may have added bit 1 before the line was
    // refused.
    EXPECT_NE(wrap_flags & 2, 0); // the picture's wrap bits stay
  }
  // A long line shows its first 81 bytes.
  const std::string line = "-x:1,0 " + std::string(100, 'z');
  EXPECT_EQ(run_one(line), -2);
  EXPECT_EQ(std::string(aux_path), line.substr(0, 81));
}

// Adds four target scripts whose first lines set levels 5 to 8, so device_level tells which of
// them a hotspot line ran. The second line of A.TXT would set 9 and must not be reached from
// there.
class HotspotTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    write_lines('d', "MOVIES/A.TXT", {"-p5", "-p9"});
    write_lines('d', "MOVIES/B.TXT", {"-p6"});
    write_lines('d', "MOVIES/C.TXT", {"-p7"});
    write_lines('d', "MOVIES/D.TXT", {"-p8"});
  }
  // Runs "-h HS.TXT" with the hotspot file's bytes; the result.
  int16_t choose(const std::string& hotspots) {
    write('d', "MOVIES/HS.TXT", hotspots);
    // No target sets level 2, so finding it afterwards means that nothing was run.
    device_level = 2;
    paused = 0;
    return run_one("-h HS.TXT");
  }
};

TEST_F(HotspotTest, RunsTheFirstLineOfTheNearestEntry) {
  const std::string long_name(80, 'N');
  // Distance is measured from the screen's middle, 320,120 plus the view. With view -220,-20 that
  // is 100,100, exactly on A.TXT. Reading stops at the first malformed entry or overlong name, so
  // D.TXT after "320;120" is never considered although it would be the nearest.
  struct Case {
    std::string file;
    // Differences are kept in 16 bits. With view_x 1000 the middle is 1320: -32000 - 1320 = -33320
    // wraps to 32216, while -31180 - 1320 = -32500 does not wrap. B.TXT therefore counts as
    // nearer.
    int16_t view_x, view_y;
    int16_t level; // what the chosen file's first line set; 2: nothing ran
    int16_t paused;
  } cases[] = {
      {"100,100 A.TXT\r\n330,130 B.TXT\r\n", 0, 0, 6, 1},
      {"100,100 A.TXT\r\n330,130 B.TXT\r\n", -220, -20, 5, 1},
      {"310,120 A.TXT 330,120 B.TXT", 0, 0, 5, 1}, // a tie keeps the first
      {"0,0 A.TXT\n5,5 B.TXT\n320;120 C.TXT\n320,120 D.TXT\n", 0, 0, 6, 1},
      {"9,\r\n 9\tC.TXT", 0, 0, 7, 1}, // whitespace after the comma and before the name
      {"9 ,9 C.TXT", 0, 0, 2, 0},      // a blank before the comma: no entry
      {"", 0, 0, 2, 0},                // an empty file: nothing happens
      {"0,0 A.TXT\n1,1 " + long_name + "\n320,120 D.TXT\n", 0, 0, 5, 1},
      {"-32000,120 B.TXT\n-31180,120 A.TXT\n", 1000, 0, 6, 1}, // 16-bit differences
      {"32767,32767 A.TXT\n", 0, 0, 2, 0},                  // beyond the farthest distance counted
      {"320,120 A.TXT\n-32448,-32648 B.TXT\n", 0, 0, 6, 1}, // 2^30 + 2^30 wraps below 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    view_x = c.view_x;
    view_y = c.view_y;
    trace().clear();
    EXPECT_EQ(choose(c.file), 0);
    EXPECT_EQ(device_level, c.level);
    EXPECT_EQ(paused, c.paused);
    EXPECT_EQ(machine_->platform().files().open_files(), 0u);
  }
}

TEST_F(HotspotTest, ChosenPictureRecordsItsOwnOffset) {
  write_mgb('d', "MOVIES/P.MGB", 640, 240);
  write_lines('d', "MOVIES/PIC.TXT", {"P.MGB x=8", "-p9"});
  dos_file* f = script({"-1", "-h HS.TXT", "-k"});
  write('d', "MOVIES/HS.TXT", "0,0 PIC.TXT\n");
  // 77 is a marker that the picture run through the hotspot has to replace with its offset in
  // PIC.TXT, which is 0.
  section_pos = 77;
  EXPECT_EQ(run_script_line(f), 0);
  EXPECT_EQ(run_script_line(f), 0);
  EXPECT_EQ(view_x, 8);
  EXPECT_EQ(section_pos, 0);
  EXPECT_EQ(paused, 1);
  EXPECT_EQ(device_level, 2);
  EXPECT_EQ(run_script_line(f), 0); // the main script goes on with "-k"
  // The three lines of the main script with their CR LF: 4, 11 and 4 bytes. Running another file's
  // line leaves this position alone.
  EXPECT_EQ(file_tell(f), 4 + 11 + 4);
}

TEST_F(HotspotTest, CannotBeCarriedOut) {
  struct Case {
    std::string line;
    std::string hotspots; // "" none written
    // With no name after "-h" the line itself is shown; otherwise it is the full path of the file
    // that could not be opened, be it the hotspot file or the script chosen from it.
    std::string aux;
  } cases[] = {
      {"-h", "", "-h"},
      {"-h  \t", "", "-h  \t"},
      {"-h NONE.TXT", "", "D:\\MOVIES\\NONE.TXT"},
      {"-h NO SUCH.TXT ", "", "D:\\MOVIES\\NO SUCH.TXT "}, // the rest of the line, blanks too
      {"-h HS.TXT", "0,0 GONE.TXT\n", "D:\\MOVIES\\GONE.TXT"},
      {"-h " + std::string(90, 'H'), "", ("D:\\MOVIES\\" + std::string(90, 'H')).substr(0, 81)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    if (!c.hotspots.empty()) write('d', "MOVIES/HS.TXT", c.hotspots);
    paused = 0;
    EXPECT_EQ(run_one(c.line), -2);
    EXPECT_EQ(std::string(aux_path), c.aux);
    EXPECT_EQ(paused, 0);
    EXPECT_EQ(machine_->platform().files().open_files(), 0u);
  }
}

TEST_F(HotspotTest, ChainsAreFollowedEightDeep) {
  // Hi.TXT chooses Ci.TXT, whose first line is the hotspot directive of H(i+1).
  for (int i = 0; i < 9; ++i) {
    const std::string n = std::to_string(i);
    write_lines('d', "MOVIES/C" + n + ".TXT", {"-h H" + std::to_string(i + 1) + ".TXT"});
    write('d', "MOVIES/H" + n + ".TXT", "0,0 C" + n + ".TXT\n");
  }
  // H0 to H7 are the eight hotspots allowed, so the plain line in C7.TXT is still reached.
  write_lines('d', "MOVIES/C7.TXT", {"-p9"}); // the eighth hotspot leads to a plain line
  paused = 0;
  EXPECT_EQ(run_one("-h H0.TXT"), 0);
  EXPECT_EQ(device_level, 9);
  EXPECT_EQ(paused, 1);

  write_lines('d', "MOVIES/C7.TXT", {"-h H8.TXT"}); // a ninth hotspot in the chain
  write_lines('d', "MOVIES/C8.TXT", {"-p4"});
  device_level = 2;
  EXPECT_EQ(run_one("-h H0.TXT"), 0);
  // H8 would lead to "-p4", so the unchanged 2 shows that the ninth step was not taken. The
  // refused directive appears in aux_path, yet the outermost call still gives 0.
  EXPECT_EQ(device_level, 2);
  EXPECT_STREQ(aux_path, "-h H8.TXT");
  EXPECT_EQ(machine_->platform().files().open_files(), 0u);
}

TEST_F(HotspotTest, HotspotLeadingBackToItselfEnds) {
  write_lines('d', "MOVIES/LOOP.TXT", {"-h LOOPHS.TXT"});
  write('d', "MOVIES/LOOPHS.TXT", "0,0 LOOP.TXT\n");
  // The depth limit is what ends this loop, and the files opened on the way down must all be
  // closed again.
  EXPECT_EQ(run_one("-h LOOPHS.TXT"), 0);
  EXPECT_EQ(machine_->platform().files().open_files(), 0u);
}

TEST_F(ScriptTest, EndOfScriptRewindsAndStopsTheTimer) {
  write_mgb('d', "MOVIES/P.MGB", 640, 240);
  dos_file* f = script({"P.MGB", "-5"});
  EXPECT_EQ(run_script_line(f), 0);
  EXPECT_EQ(run_script_line(f), 0);
  EXPECT_EQ(timer_armed, 1);
  trace().clear();
  // The call that meets the end only stops the timer and rewinds; the first line waits for the
  // next call.
  EXPECT_EQ(run_script_line(f), 0); // end of file
  EXPECT_EQ(timer_armed, 0);
  const auto kills = trace().calls(30);
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0].number(0), main_window);
  EXPECT_EQ(kills[0].number(1), 1);
  EXPECT_EQ(file_tell(f), 0);
  section_pos = 99;
  EXPECT_EQ(run_script_line(f), 0); // the first line again
  EXPECT_EQ(section_pos, 0);

  // At the end without a timer nothing is stopped.
  EXPECT_EQ(run_script_line(f), 0);
  // The wait just run has armed the timer, so the flag is cleared by hand to reach the end as if
  // none were running.
  timer_armed = 0;
  trace().clear();
  EXPECT_EQ(run_script_line(f), 0);
  EXPECT_EQ(trace().count(30), 0u);
  EXPECT_EQ(file_tell(f), 0);
}

TEST_F(ScriptTest, LongLineRunsInPiecesOf511Bytes) {
  write_mgb('d', "MOVIES/P.MGB", 640, 240);
  std::string first = "P.MGB x=8";
  // Padding to exactly 511 bytes puts "-p7" at the start of the second piece, where it is taken as
  // a directive of its own. The remaining 89 bytes go with their line end, so the third call gets
  // "-p4".
  first.resize(511, ' ');
  std::string second = "-p7";
  second.resize(89, ' ');
  ASSERT_EQ((first + second).size(), 600u);
  dos_file* f = script({first + second, "-p4"});
  EXPECT_EQ(run_script_line(f), 0);
  EXPECT_EQ(view_x, 8);
  EXPECT_EQ(section_pos, 0);
  EXPECT_EQ(file_tell(f), 511);
  EXPECT_EQ(run_script_line(f), 0);
  EXPECT_EQ(device_level, 7);
  EXPECT_EQ(run_script_line(f), 0);
  EXPECT_EQ(device_level, 4);
}

TEST_F(ScriptTest, EmptyLineDoesNothing) {
  dos_file* f = script({"", "-p3"});
  // An empty line must not count as a picture with an empty name, which would reset the view to 0
  // and fail.
  view_x = 44;
  EXPECT_EQ(run_script_line(f), 0);
  EXPECT_EQ(view_x, 44);
  EXPECT_TRUE(trace().records().empty());
  EXPECT_EQ(run_script_line(f), 0);
  EXPECT_EQ(device_level, 3);
}

} // namespace
