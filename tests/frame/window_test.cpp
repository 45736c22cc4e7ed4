// The window procedure: the arrows' moves on the span, the tick chain with
// its timer, automatic scrolling, the function keys, sections, the title
// key and the hand-overs to the shell.
#include <cstring>
#include <gtest/gtest.h>

#include "frame/main.h"
#include "frame/window.h"
#include "host/frontend/input.h"
#include "state/state.h"
#include "tests/frame/frame_fixture.h"
#include "tests/support/program_loop.h"

namespace frame_test {
namespace {

// Drives the window procedure in two ways and judges it by the program's globals and the recorded
// service calls. Some tests set the globals by hand, clear the trace and pass in single messages;
// others run the whole program over a script, with keys and probes set for given milliseconds. In
// the trace, service 3 posts a message, 8 is default handling, 30 stops the timer and 32 starts
// it, 145 asks for a key state, and 104 and 178 set the device level and the switch. Because the
// state is global, a test that loops over cases has to put back what the previous case changed.
class WindowProcedure : public FrameTest {};

// One arrow key press on one axis. The bounds and the span are separate inputs because they decide
// different things: the bounds limit the position, while the span decides wrapping and the length
// of a Shift step. The Shift rows therefore pair bounds of 0 to 1000 with a span of only 40 or 41.
struct ArrowCase {
  const char* name;
  uint16_t key;
  bool shift;
  int16_t from_timer;
  uint16_t wrap;
  int16_t low, high;  // span bounds on the key's axis
  int16_t span;       // span_w or span_h
  int16_t auto_step;  // auto_dx or auto_dy
  int16_t auto_steps; // auto_x_steps or auto_y_steps
  int16_t start, expected;
  bool repaint;
};

// The far limit is the upper bound less the screen's size: 1000 - 640 = 360 across, 300 - 240 = 60
// down. Left with wrap goes 0 - 4 + 650 = 646 and is cut to a multiple of four, 644; Right gives
// 648 + 4 - 650 = 2, uncut. On a span narrower than the screen, Left stops at the lower bound,
// 100, and Right at 500 - 640 = -140. Timer moves ignore bounds and wrapping and stop only at
// 10000 either way: -9998 - 6 becomes -10000.
const ArrowCase arrow_cases[] = {
    {"wrap Left from 0 cuts to 4", KEY_LEFT, false, 0, 1, 0, 650, 650, 0, 0, 0, 644, true},
    {"wrap Right keeps the sum", KEY_RIGHT, false, 0, 1, 0, 650, 650, 0, 0, 648, 2, true},
    {"free Right", KEY_RIGHT, false, 0, 0, 0, 1000, 1000, 0, 0, 100, 104, true},
    {"Right clamps at the end", KEY_RIGHT, false, 0, 0, 0, 1000, 1000, 0, 0, 358, 360, true},
    {"Right at the end stays", KEY_RIGHT, false, 0, 0, 0, 1000, 1000, 0, 0, 360, 360, false},
    {"Left clamps at the start", KEY_LEFT, false, 0, 0, 0, 1000, 1000, 0, 0, 2, 0, true},
    {"Down clamps at the end", KEY_DOWN, false, 0, 0, 0, 300, 300, 0, 0, 59, 60, true},
    {"Down at the end stays", KEY_DOWN, false, 0, 0, 0, 300, 300, 0, 0, 60, 60, false},
    {"narrow span Left", KEY_LEFT, false, 0, 0, 100, 500, 400, 0, 0, -20, 100, true},
    {"narrow span Right", KEY_RIGHT, false, 0, 0, 100, 500, 400, 0, 0, -20, -140, true},
    {"Shift on a span of 40 steps 4", KEY_LEFT, true, 0, 0, 0, 1000, 40, 0, 0, 100, 96, true},
    {"Shift on a span of 41 steps 40", KEY_LEFT, true, 0, 0, 0, 1000, 41, 0, 0, 100, 60, true},
    {"Shift Up on a span of 41", KEY_UP, true, 0, 0, 0, 1000, 41, 0, 0, 100, 60, true},
    {"wrap Up is not cut", KEY_UP, false, 0, 2, 0, 303, 303, 0, 0, 0, 302, true},
    {"timer Right passes the edge", KEY_RIGHT, false, 1, 0, 0, 1000, 1000, 8, 3, 360, 368, false},
    {"timer Left meets -10000", KEY_LEFT, false, 1, 1, 0, 650, 650, -6, 2, -9998, -10000, false},
    {"timer Down meets 10000", KEY_DOWN, false, 1, 0, 0, 300, 300, 5, 1, 9998, 10000, false},
    {"key of a scrolling axis takes its step", KEY_RIGHT, false, 0, 0, 0, 2000, 2000, 6, 5, 0, 6,
     false},
};

TEST_F(WindowProcedure, ArrowsMoveFreelyWrapClampAndMeetTheLimits) {
  make_machine();
  const uint16_t window = make_program_window();
  for (const ArrowCase& c : arrow_cases) {
    SCOPED_TRACE(c.name);
    const bool horizontal = c.key == KEY_LEFT || c.key == KEY_RIGHT;
    // Both positions start from zero and only the tested axis then gets its start value, so the
    // check that the other axis is still 0 catches a key that moves the wrong one.
    view_x = view_y = 0;
    wrap_flags = c.wrap;
    // A step left over from an earlier row would replace the usual step of the key, as the last
    // row of the table shows.
    auto_dx = auto_dy = auto_x_steps = auto_y_steps = 0;
    if (horizontal) {
      left_bound = c.low, right_bound = c.high, span_w = c.span, view_x = c.start;
      auto_dx = c.auto_step, auto_x_steps = c.auto_steps;
    } else {
      top_bound = c.low, bottom_bound = c.high, span_h = c.span, view_y = c.start;
      auto_dy = c.auto_step, auto_y_steps = c.auto_steps;
    }
    // The trace is not cleared between cases, so repaints are judged by the difference from this
    // count.
    const size_t repaints_before = repaints();
    if (c.shift) {
      // Shift reaches the key state only through a real key message.
      machine_->headless()->add_event(key_at(machine_->shell().now_ms(), c.key, true));
      vistrell::test::run_loop_for(*machine_,
                                   100); // also drains the repaints queued by earlier cases
    } else {
      // The last argument tells a timer's move from a key press. With 1 the same key message takes
      // the automatic step and asks for no repaint.
      EXPECT_EQ(window_procedure(window, MSG_KEY_DOWN, c.key, 0, c.from_timer), 0);
    }
    EXPECT_EQ(horizontal ? view_x : view_y, c.expected);
    EXPECT_EQ(horizontal ? view_y : view_x, 0);
    EXPECT_EQ(repaints() - repaints_before, c.repaint ? 1u : 0u);
  }
}

// Whether the two shell messages are handled depends on their first parameter: 0x503 with 1 and
// 0x505 with 8 end in the procedure, while 0x503 with 0 and 0x505 with 9 go on to service 8.
TEST_F(WindowProcedure, MessagesItDoesNotHandleGoToDefaultHandling) {
  make_machine();
  const uint16_t window = make_program_window();
  trace().clear();
  EXPECT_EQ(window_procedure(window, MSG_COMMAND, 7, 0, 0), 0);
  EXPECT_EQ(window_procedure(window, MSG_SHELL_503, 1, 0, 0), 0);
  EXPECT_EQ(window_procedure(window, MSG_SHELL_505, 8, 0, 0), 0);
  EXPECT_EQ(trace().count(8), 0u);
  window_procedure(window, MSG_SHELL_503, 0, 5, 0);
  window_procedure(window, MSG_SHELL_505, 9, 6, 0);
  window_procedure(window, 0x200, 3, 4, 0);
  window_procedure(window, MSG_KEY_DOWN, 0x41, 0, 0); // a key without a command
  // Four calls in the order sent also prove that the three handled messages before them added
  // none.
  const auto defaults = trace().calls(8);
  ASSERT_EQ(defaults.size(), 4u);
  // The message numbers are written out here instead of using the constants, so a changed constant
  // fails the test as well.
  const int64_t expected[4][4] = {{window, 0x503, 0, 5},
                                  {window, 0x505, 9, 6},
                                  {window, 0x200, 3, 4},
                                  {window, 0x100, 0x41, 0}};
  for (size_t i = 0; i < 4; ++i)
    for (size_t a = 0; a < 4; ++a)
      EXPECT_EQ(defaults[i].number(a), expected[i][a]);
}

TEST_F(WindowProcedure, DefaultResultsComeBackUnchangedThroughTheCallback) {
  make_machine();
  const uint16_t window = make_program_window();
  // The value is negative and fills more than 16 bits, so a result cut to its low word or losing
  // its sign on the way back would not compare equal.
  override_service(8, -0x12345678);
  const struct {
    uint16_t message, wparam;
    int32_t result;
  } cases[] = {{0x200, 3, -0x12345678},
               {MSG_SHELL_503, 0, -0x12345678},
               {MSG_SHELL_505, 9, -0x12345678},
               {MSG_KEY_DOWN, 0x41, -0x12345678},
               {MSG_SHELL_503, 9, 0},
               {MSG_SHELL_505, 0, 0},
               {MSG_COMMAND, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(window_procedure(window, c.message, c.wparam, 0, 0), c.result);
    // The callback takes one argument more than the procedure but has to return the same full
    // 32-bit result for handled and unhandled messages alike.
    EXPECT_EQ(window_callback(window, c.message, c.wparam, 0, 5, 6), c.result);
  }
}

// Posts of one message, with their times.
std::vector<uint64_t> post_times(const vistrell::host::Trace& t, int64_t message) {
  // Times keep the order of the posts, so the last element is the time of the last post; a test
  // below relies on this to see when the ticks stopped.
  std::vector<uint64_t> out;
  for (const auto& r : t.calls(3))
    if (r.number(1) == message) out.push_back(r.t_ms);
  return out;
}

// The line "-5" waits 500 ms, a unit of 100 ms, and "-k" then pauses. Enter at 2000 resumes, the
// script starts over and the wait begins again. Stopping at 2300 leaves no time for that second
// wait to end, which is why two starts are exact but the stops are only given a lower bound.
TEST_F(WindowProcedure, TicksRunLinesAndWaitForTheTimerAndEnterResumesAPause) {
  write_list({write_script("S0.TXT", {"-5", "-k"})});
  write_memory(12, 0);
  options_.events = {key_at(2000, KEY_ENTER)};
  options_.until_ms = 2300;
  make_machine();
  ASSERT_EQ(run_program(), 0);

  const auto starts = trace().calls(32);
  ASSERT_EQ(starts.size(), 2u); // the wait, and the wait again after Enter and the rewind
  EXPECT_EQ(starts[0].number(1), 1);
  EXPECT_EQ(starts[0].number(2), 500);
  EXPECT_GE(starts[1].t_ms, 2000u);
  const auto kills = trace().calls(30);
  ASSERT_GE(kills.size(), 1u);
  EXPECT_EQ(kills[0].t_ms, starts[0].t_ms + 500); // the timer message ends the wait

  // While the timer runs no tick is posted; after it the chain goes on,
  // also through the pause (ticks keep posting themselves).
  const auto ticks = post_times(trace(), 0x401);
  size_t during_wait = 0, during_pause = 0;
  for (uint64_t t : ticks) {
    // Both bounds are strict because posts made in the same millisecond as the start or the stop
    // may belong to either side of it.
    if (t > starts[0].t_ms && t < kills[0].t_ms) ++during_wait;
    // The 10 ms margin lets the script reach "-k" before ticks count as posted during the pause;
    // Enter ends the range at 2000.
    if (t > kills[0].t_ms + 10 && t < 2000) ++during_pause;
  }
  EXPECT_EQ(during_wait, 0u);
  EXPECT_GT(during_pause, 100u);
}

// Enter, Page Up/Down and the function keys on a paused script must not
// start a second chain of ticks beside the one that keeps itself alive:
// after a hundred presses a key still waits behind one tick, not a hundred.
TEST_F(WindowProcedure, KeysOnAPausedScriptKeepOneChainOfTicks) {
  struct Case {
    const char* name;
    uint16_t key, other; // pressed in turn
  };
  for (const Case& c :
       {Case{"Enter", KEY_ENTER, KEY_ENTER}, Case{"Page Down and Up", KEY_PAGE_DOWN, KEY_PAGE_UP},
        Case{"F1", KEY_F1, KEY_F1}}) {
    SCOPED_TRACE(c.name);
    // The whole program runs once per case inside a single test, so its globals have to be reset
    // here or the second run would begin in the state the first one left.
    reset_program_state();
    write_mgb("DATA/VISTRELL/P.MGB", 640, 240, 2);
    write_list({write_script("S0.TXT", {"P.MGB", "-k", "P.MGB", "-k"})});
    write_memory(12, 0);
    // Fresh options drop the previous case's events, but also the drive, which has to be attached
    // again before the machine is made.
    options_ = MachineOptions{};
    options_.drives['D'] = drives_.drive('d');
    options_.text = false;
    // The presses fall 10 ms apart from 1000 to 1990, alternating between the two keys. Home at
    // 3000 then measures the queue: its hand-over, service 141, can only happen once the messages
    // ahead of it are handled.
    for (uint64_t i = 0; i < 100; ++i)
      options_.events.push_back(key_at(1000 + 10 * i, i % 2 ? c.other : c.key));
    options_.events.push_back(key_at(3000, KEY_HOME));
    options_.events.push_back(back_at(3200));
    options_.until_ms = 3500;
    make_machine();
    ASSERT_EQ(run_program(), 0);
    const auto hand_overs = trace().calls(141);
    ASSERT_EQ(hand_overs.size(), 1u);
    EXPECT_LE(hand_overs[0].t_ms, 3002u); // behind at most the one tick on its way
    // The file is closed and the pointer cleared before the machine goes, so the next round
    // neither inherits an open script nor closes this one a second time.
    if (script_file != nullptr) file_close(script_file);
    script_file = nullptr;
    machine_.reset();
  }
}

// "-x=4,3 1" asks for three steps of 4 with one time unit, 100 ms, between them. The scroll is
// over after about 300 ms, so by 1000 the script has long reached its pause.
TEST_F(WindowProcedure, AutomaticScrollStepsOnTheTimerPastTheSpan) {
  write_list({write_script("S0.TXT", {"-x=4,3 1", "-k"})});
  write_memory(12, 0);
  options_.until_ms = 1000;
  make_machine();
  ASSERT_EQ(run_program(), 0);

  // One start by the line, two re-arms; three steps of 4 with no picture
  // (the span is empty, the steps pass it).
  const auto starts = trace().calls(32);
  ASSERT_EQ(starts.size(), 3u);
  for (const auto& s : starts)
    EXPECT_EQ(s.number(2), 100);
  EXPECT_EQ(view_x, 12);
  // The last step clears both the step and the count; the row with a refused re-arm further down
  // shows the step being kept while steps remain.
  EXPECT_EQ(auto_dx, 0);
  EXPECT_EQ(auto_x_steps, 0);
  EXPECT_EQ(paused, 1);      // the "-k" after the scroll
  EXPECT_EQ(repaints(), 0u); // automatic steps draw through the viewport copy
}

// State before one message, the exact sequence of watched services it may cause, and the state
// after it. The sequence is compared in order, so a timer started before the old one is stopped
// would fail.
struct TickCase {
  const char* name;
  bool script;
  int16_t busy, title, battery, paused;
  uint16_t timer_armed;
  int16_t x_steps, dx;
  uint16_t message, timer_id;
  std::vector<uint16_t> services; // among 3, 30, 32, 69, 145
  uint16_t timer_after;
  int16_t paused_after, x_steps_after, view_x_after;
};

// 0x401 is the tick and 0x113 the timer message. A row shows either service 32 or a posted tick,
// not both, since timer and tick chain take turns in driving the script. With two steps left, a
// timer message stops the timer, moves 0 to 4, leaves one step and starts the timer again; with
// one left it moves and posts a tick instead. A hand-over or the title leaves an armed timer and
// its steps untouched.
const TickCase tick_cases[] = {
    {"no script: nothing at all", false, 0, 0, 1, 0, 0, 0, 0, 0x401, 0, {}, 0, 0, 0, 0},
    {"hand-over keeps the chain", true, 1, 0, 1, 0, 0, 0, 0, 0x401, 0, {3}, 0, 0, 0, 0},
    {"hand-over with the timer", true, 1, 0, 1, 0, 1, 2, 4, 0x113, 1, {}, 1, 0, 2, 0},
    {"title up: battery, timer left", true, 0, 1, 1, 0, 1, 2, 4, 0x113, 1, {69}, 1, 0, 2, 0},
    {"title up without timer", true, 0, 1, 0, 0, 0, 0, 0, 0x401, 0, {3}, 0, 0, 0, 0},
    {"paused: only the next tick", true, 0, 0, 0, 1, 0, 0, 0, 0x401, 0, {3}, 0, 1, 0, 0},
    {"paused, a late timer message", true, 0, 0, 0, 1, 0, 0, 0, 0x113, 1, {3}, 0, 1, 0, 0},
    {"a script line that pauses", true, 0, 0, 0, 0, 0, 0, 0, 0x401, 0, {3}, 0, 1, 0, 0},
    {"tick while the timer runs", true, 0, 0, 0, 0, 1, 2, 4, 0x401, 1, {}, 1, 0, 2, 0},
    {"other timer", true, 0, 0, 0, 0, 1, 2, 4, 0x113, 2, {}, 1, 0, 2, 0},
    {"end of a wait", true, 0, 0, 0, 1, 1, 0, 0, 0x113, 1, {30, 3}, 0, 1, 0, 0},
    {"a step, re-armed", true, 0, 0, 0, 0, 1, 2, 4, 0x113, 1, {30, 145, 145, 32}, 1, 0, 1, 4},
    {"the last step", true, 0, 0, 0, 0, 1, 1, -4, 0x113, 1, {30, 145, 145, 3}, 0, 0, 0, -4},
};

TEST_F(WindowProcedure, TickRoutineStepsForEachState) {
  const std::string path = write_script("S0.TXT", {"-k"});
  make_machine();
  const uint16_t window = make_program_window();
  for (const TickCase& c : tick_cases) {
    SCOPED_TRACE(c.name);
    // Reopening the script puts reading back at its first line, so the row that expects a pause
    // finds "-k" there whatever earlier rows have read.
    if (script_file != nullptr) file_close(script_file);
    script_file = c.script ? file_open(path.c_str(), "r") : nullptr;
    busy = c.busy, title_shown = c.title, battery_shown = c.battery, paused = c.paused;
    timer_armed = c.timer_armed;
    tick_on_its_way = 0; // the message handled is the only one queued
    // The interval of 70 is checked again below as the time given to service 32, which proves that
    // a re-arm uses auto_interval.
    auto_x_steps = c.x_steps, auto_dx = c.dx, auto_interval = 70;
    auto_y_steps = auto_dy = 0;
    view_x = view_y = 0;
    // The span is exactly one screen, so a key press could not move at all. The rows that end at 4
    // and -4 thus show that automatic steps are not held to the bounds.
    left_bound = top_bound = 0, right_bound = 640, bottom_bound = 240;
    trace().clear();
    EXPECT_EQ(window_procedure(window, c.message, c.timer_id, 0, 0), 0);
    EXPECT_EQ(services_among({3, 30, 32, 69, 145}), c.services);
    EXPECT_EQ(timer_armed, c.timer_after);
    EXPECT_EQ(paused, c.paused_after);
    EXPECT_EQ(auto_x_steps, c.x_steps_after);
    EXPECT_EQ(view_x, c.view_x_after);
    EXPECT_EQ(repaints(), 0u);
    for (const auto& r : trace().calls(3)) {
      EXPECT_EQ(r.number(0), main_window);
      EXPECT_EQ(r.number(1), 0x401);
    }
    for (const auto& r : trace().calls(30)) {
      EXPECT_EQ(r.number(0), window);
      EXPECT_EQ(r.number(1), 1);
    }
    for (const auto& r : trace().calls(32)) {
      EXPECT_EQ(r.number(0), main_window);
      EXPECT_EQ(r.number(1), 1);
      EXPECT_EQ(r.number(2), 70);
    }
  }

  // A refused re-arm leaves the steps for a later timer message and lets
  // the ticks run the script on.
  override_service(32, 0);
  // The last table row leaves its script open, which matters here: without one a tick does
  // nothing, as the first row shows.
  timer_armed = 1, paused = 0, title_shown = 0, busy = 0;
  tick_on_its_way = 0;
  auto_x_steps = 3, auto_dx = 4, view_x = 0;
  trace().clear();
  window_procedure(window, MSG_TIMER, 1, 0, 0);
  EXPECT_EQ(timer_armed, 0);
  // The step itself has been taken, 3 to 2 with the view at 4, before the refusal is known. Only
  // the re-arm is missing, and a posted tick takes its place.
  EXPECT_EQ(auto_x_steps, 2);
  EXPECT_EQ(auto_dx, 4);
  EXPECT_EQ(view_x, 4);
  EXPECT_EQ(services_among({3, 30}), (std::vector<uint16_t>{30, 3}));
}

TEST_F(WindowProcedure, CreatePostsTheFirstTickToTheWindowGivenAndATonesWhenRefused) {
  make_machine();
  const uint16_t window = make_program_window();
  main_window = 0;     // as during start-up
  tick_on_its_way = 0; // as before the window's first create
  trace().clear();
  EXPECT_EQ(window_procedure(window, MSG_CREATE, 0, 0, 0), 0);
  const std::vector<uint16_t> expected = {156, 3};
  ASSERT_EQ(trace().services(), expected);
  // With main_window still 0, the handle in both calls can only come from the procedure's own
  // argument. Posting to main_window would send the first tick nowhere, and the chain would not
  // begin.
  EXPECT_EQ(trace().records()[0].number(0), window);
  EXPECT_EQ(trace().records()[0].number(1), 0x700);
  EXPECT_EQ(trace().records()[1].number(0), window);
  EXPECT_EQ(trace().records()[1].number(1), 0x401);
  EXPECT_EQ(error_tones(), 0u);

  tick_on_its_way = 0; // the first tick was never handed out here
  // A refused post is reported by one tone only; the create message still returns 0, the same
  // result as on success.
  override_service(3, 0);
  EXPECT_EQ(window_procedure(window, MSG_CREATE, 0, 0, 0), 0);
  EXPECT_EQ(error_tones(), 1u);
}

// Without a movie list, F1 still takes down the title and the battery display but leaves the
// timer, the pause and the scroll alone. With a list it also stops a running timer, opens the
// script and posts a tick. In the expected sequences the last 3 is the title's repaint; a 3 before
// 178 is the tick.
TEST_F(WindowProcedure, ArrowAndFunctionKeysDismissTheTitleAndFunctionKeysStopTheTimer) {
  const std::string path = write_script("S0.TXT", {"-k"});
  write_list({path});
  make_machine();
  const uint16_t window = make_program_window();
  const std::vector<uint16_t> watched = {3, 30, 104, 157, 178};
  struct Case {
    const char* name;
    bool list;
    uint16_t key;
    uint16_t timer;
    std::vector<uint16_t> services;
  };
  // Left at the span's start moves nothing: the one repaint is the title's.
  const Case cases[] = {
      {"F1 without a list", false, KEY_F1, 1, {178, 104, 3}},
      {"Left at the start", true, KEY_LEFT, 1, {178, 104, 3}},
      {"F1 with the timer running", true, KEY_F1, 1, {30, 3, 178, 104, 3}},
      {"F1 without a timer", true, KEY_F1, 0, {3, 178, 104, 3}},
  };
  // The order of the rows matters: the row without a list expects no open script, so it has to run
  // before the rows that open one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(list_path, c.list ? (list_dos + "VISTRELL.TXT").c_str() : "");
    title_shown = 1, battery_shown = 1, timer_armed = c.timer, paused = 1;
    tick_on_its_way = 0; // no tick queued: the keys start the chain
    auto_dx = 4, auto_x_steps = 2;
    left_bound = 0, right_bound = 1000, view_x = 0;
    // With steps left, Left would take the automatic step instead of stopping at the start, and
    // the row would no longer show a key that moves nothing.
    if (c.key == KEY_LEFT) auto_dx = 0, auto_x_steps = 0;
    trace().clear();
    EXPECT_EQ(window_procedure(window, MSG_KEY_DOWN, c.key, 0, 0), 0);
    EXPECT_EQ(services_among(watched), c.services);
    EXPECT_EQ(title_shown, 0);
    EXPECT_EQ(trace().calls(178).at(0).number(0), 1);
    EXPECT_EQ(trace().calls(104).at(0).number(0), device_level);
    if (c.timer != 0 && c.key == KEY_F1 && c.list) {
      EXPECT_EQ(trace().calls(30).at(0).number(0), main_window);
      EXPECT_EQ(trace().calls(30)[0].number(1), 1);
    }
    if (c.key == KEY_F1) {
      EXPECT_EQ(battery_shown, 0);
      EXPECT_EQ(timer_armed, c.list ? 0 : c.timer);
      EXPECT_EQ(paused, c.list ? 0 : 1);
      EXPECT_EQ(auto_x_steps, c.list ? 0 : 2);
      EXPECT_EQ(script_file != nullptr, c.list);
    }
  }
}

// Service 103 is made to report success at once, so leaving and coming back both happen inside
// this single call. The new repaint is only posted, not yet drawn, so the grey is still on the
// screen when it is checked.
TEST_F(WindowProcedure, EscGreysTheScreenBeforeTheHandOver) {
  make_machine();
  const uint16_t window = make_program_window();
  std::strcpy(list_path, (list_dos + "VISTRELL.TXT").c_str());
  // Filling the screen with 0xFF first makes any byte the greying misses stand out; 0x55 is grey
  // level 1 in all four two-bit pixels of a byte.
  std::memset(machine_->screen(), 0xFF, SCREEN_BYTES);
  override_service(103, 1);
  trace().clear();
  EXPECT_EQ(window_procedure(window, MSG_KEY_DOWN, KEY_ESC, 0, 0), 0);
  for (size_t i = 0; i < SCREEN_BYTES; ++i)
    ASSERT_EQ(machine_->screen()[i], 0x55) << i;
  // Coming back mirrors going out: 133, 104, 178 are undone as 178, 104, 132, and the post follows
  // only when the machine is the program's again.
  const std::vector<uint16_t> expected = {133, 104, 178, 178, 104, 132, 3};
  EXPECT_EQ(services_among({3, 104, 132, 133, 178}), expected);
  EXPECT_EQ(busy, 0);
  EXPECT_EQ(error_tones(), 0u);
}

// F1 with Shift and Ctrl together picks slot 30, the last of the 31 entries; F5 alone picks slot
// 4. Slot 4 is empty, so the program goes back to slot 0 without a tone. The "-a" in slot 0's
// script turns the battery display on, which makes its switching off by the first key visible.
TEST_F(WindowProcedure, FunctionKeysPickSlotsWithShiftAndCtrlAndFallBackToSlotZero) {
  std::vector<std::string> entries(31);
  entries[0] = write_script("S0.TXT", {"-a", "-k"});
  entries[30] = write_script("S30.TXT", {"-k"});
  write_list(entries);
  write_memory(12, 0);
  options_.events = {key_at(100, KEY_F1, true, true), key_at(200, KEY_F1 + 4)};
  options_.until_ms = 300;
  make_machine();
  int16_t slot_after_first = -1, battery_before = -1, battery_after = -1;
  std::string path_after_first;
  // Probes are needed because run_program returns only after both keys, when the state after the
  // first is already gone. They write to locals of the test, which outlive the run.
  machine_->at_time(90, [&] { battery_before = battery_shown; });
  machine_->at_time(150, [&] {
    slot_after_first = slot_index;
    path_after_first = script_path;
    battery_after = battery_shown;
  });
  ASSERT_EQ(run_program(), 0);

  EXPECT_EQ(battery_before, 1);
  EXPECT_EQ(battery_after, 0);
  EXPECT_EQ(slot_after_first, 30);
  EXPECT_EQ(path_after_first, entries[30]);
  EXPECT_EQ(slot_index, 0); // F5 (slot 4) is empty
  EXPECT_EQ(std::string(script_path), entries[0]);
  EXPECT_EQ(memory_file(), "12\r\n0\r\n");
  EXPECT_EQ(error_tones(), 0u);
}

// An entry that names a file which does not exist is treated differently from an empty one: there
// is no return to slot 0, the script stops and the missing path is shown.
TEST_F(WindowProcedure, FunctionKeyWhoseScriptIsMissingStopsTheTicksAndSaysSo) {
  const std::string missing = list_dos + "NONE.TXT";
  write_list({write_script("S0.TXT", {"-k"}), missing});
  write_memory(12, 0);
  options_.events = {key_at(100, KEY_F1 + 1)};
  options_.until_ms = 400;
  make_machine();
  ASSERT_EQ(run_program(), 0);

  EXPECT_EQ(std::string(aux_path), missing);
  EXPECT_EQ(error_tones(), 2u);
  const auto ticks = post_times(trace(), 0x401);
  ASSERT_FALSE(ticks.empty());
  // Each tick posts the next one, so once a tick fails to do so nothing starts the chain again.
  // The key comes at 100, which leaves room for a single late tick.
  EXPECT_LE(ticks.back(), 101u); // the chain ended with the key
  bool named = false;
  for (const auto& r : trace().calls(96))
    if (r.t_ms >= 100 && r.number(2) == 130 && r.text(3) == missing) named = true;
  EXPECT_TRUE(named);
}

// A section runs up to and including its "-k" line, so Page Down lands on the line after the first
// pause and plays on to the second.
TEST_F(WindowProcedure, PageDownAndUpMoveBetweenPictures) {
  write_mgb("DATA/VISTRELL/A.MGB", 640, 240, 1);
  write_mgb("DATA/VISTRELL/B.MGB", 640, 240, 2);
  write_list({write_script("S0.TXT", {"A.MGB", "-k", "B.MGB", "-k"})});
  write_memory(12, 0);
  options_.events = {key_at(100, KEY_PAGE_DOWN), key_at(200, KEY_PAGE_UP)};
  options_.until_ms = 300;
  make_machine();
  int32_t pos_before = -1, pos_down = -1;
  int16_t paused_down = -1;
  uint8_t pixel_down = 0;
  machine_->at_time(90, [&] { pos_before = section_pos; });
  machine_->at_time(150, [&] {
    pos_down = section_pos;
    paused_down = paused;
    pixel_down = machine_->screen()[0];
  });
  ASSERT_EQ(run_program(), 0);

  EXPECT_EQ(pos_before, 0);
  // Five characters and two line-end bytes, then two and two: 7 + 4 = 11, the byte offset of
  // "B.MGB".
  EXPECT_EQ(pos_down, 11); // "A.MGB\r\n-k\r\n"
  EXPECT_EQ(paused_down, 1);
  EXPECT_EQ(pixel_down, 0xAA); // picture B, grey level 2
  EXPECT_EQ(section_pos, 0);
  EXPECT_EQ(machine_->screen()[0], 0x55);
}

// Enter does one thing at a time. While paused it resumes and leaves the three remaining steps;
// only when the script is already running does it cancel the scroll.
TEST_F(WindowProcedure, EnterHidesTheTitleAndResumesButKeepsTheScrollUntilPressedAgain) {
  make_machine();
  const uint16_t window = make_program_window();
  title_shown = 1;
  paused = 1;
  tick_on_its_way = 0; // the window's first tick is not queued here
  auto_dx = 4, auto_x_steps = 3, auto_interval = 100;
  trace().clear();
  EXPECT_EQ(window_procedure(window, MSG_KEY_DOWN, KEY_ENTER, 0, 0), 0);
  EXPECT_EQ(paused, 0);
  EXPECT_EQ(title_shown, 0);
  EXPECT_EQ(auto_x_steps, 3);
  // Two key-state questions, the tick that resumes the script, the switch and level of the picture
  // screen, then the repaint, message 15. The tick is queued ahead of the repaint.
  const std::vector<uint16_t> expected = {145, 145, 3, 178, 104, 3};
  EXPECT_EQ(trace().services(), expected);
  const auto& r = trace().records();
  EXPECT_EQ(r[2].number(1), 0x401);
  EXPECT_EQ(r[3].number(0), 1);
  EXPECT_EQ(r[4].number(0), 2);
  EXPECT_EQ(r[5].number(1), 15);

  EXPECT_EQ(window_procedure(window, MSG_KEY_DOWN, KEY_ENTER, 0, 0), 0);
  EXPECT_EQ(auto_x_steps, 0);
  EXPECT_EQ(auto_dx, 0);
  EXPECT_EQ(auto_interval, 0);
}

TEST_F(WindowProcedure, PageKeysWithoutAScriptDoNothing) {
  make_machine();
  const uint16_t window = make_program_window();
  trace().clear();
  EXPECT_EQ(window_procedure(window, MSG_KEY_DOWN, KEY_PAGE_DOWN, 0, 0), 0);
  EXPECT_EQ(window_procedure(window, MSG_KEY_DOWN, KEY_PAGE_UP, 0, 0), 0);
  // The two questions per key come before the procedure finds that no script is open; beyond them
  // nothing is posted or drawn.
  const std::vector<uint16_t> only_key_states = {145, 145, 145, 145};
  EXPECT_EQ(trace().services(), only_key_states);
}

// Esc at 100 gives the machine away through service 103 until 300, and Home at 500 through 141
// until 700. Only the first is framed by 133 and 132; level and switch are handled alike in both.
TEST_F(WindowProcedure, HandOversGiveTheMachineAwayAndTakeItBackInOrder) {
  write_list({write_script("S0.TXT", {"-k"})});
  write_memory(12, 0);
  options_.events = {key_at(100, KEY_ESC), key_at(150, KEY_F1 + 1), back_at(300),
                     key_at(500, KEY_HOME), back_at(700)};
  options_.until_ms = 900;
  make_machine();
  ASSERT_EQ(run_program(), 0);

  // Start-up also sets the level and the switch, so the comparison begins at the first 133 to
  // leave those calls out.
  const size_t from = first_of(133);
  ASSERT_LT(from, trace().records().size());
  const std::vector<uint16_t> expected = {133, 104, 178, 103, 178, 104, 132, 104,
                                          178, 141, 178, 104, 104, 178}; // the last two: shut-down
  EXPECT_EQ(services_among({133, 103, 141, 132, 104, 178}, from), expected);
  // Device levels and switch positions in the hand-overs' order.
  std::vector<int64_t> args;
  for (size_t i = from; i < trace().records().size(); ++i) {
    const auto& r = trace().records()[i];
    if (r.service == 104 || r.service == 178) args.push_back(r.number(0));
  }
  // The first call of service 104 returns the level that was set before the program changed it.
  // That level is given back on each way out and at shut-down, while 2 is the program's own.
  const int64_t saved = trace().calls(104).front().result;
  const std::vector<int64_t> expected_args = {saved, 0, 1, 2, saved, 0, 1, 2, saved, 0};
  EXPECT_EQ(args, expected_args); // the last two: shut-down
  EXPECT_EQ(trace().calls(103).at(0).number(0), trace().calls(6).at(0).result);

  // The key pressed during the first hand-over was lost: no key state was
  // asked for and nothing went to default handling meanwhile.
  const uint64_t out = trace().calls(103)[0].t_ms;
  for (const auto& r : trace().records()) {
    // The millisecond of the hand-over itself is left out because calls made just before it carry
    // the same time; from 300 on the program is back.
    if (r.t_ms <= out || r.t_ms >= 300) continue;
    EXPECT_NE(r.service, 145) << r.t_ms;
    EXPECT_NE(r.service, 8) << r.t_ms;
    EXPECT_NE(r.service, 96) << r.t_ms; // paints draw nothing
  }
  EXPECT_EQ(slot_index, 0);
  EXPECT_EQ(error_tones(), 0u);
}

TEST_F(WindowProcedure, RefusedHandOverSoundsOneToneAndEndsNormally) {
  write_list({write_script("S0.TXT", {"-k"})});
  write_memory(12, 0);
  options_.events = {key_at(100, KEY_ESC)};
  options_.until_ms = 300;
  make_machine();
  override_service(103, 0);
  ASSERT_EQ(run_program(), 0);
  EXPECT_EQ(error_tones(), 1u);
  // If busy stayed set after a refusal, a tick would only post the next one and the script would
  // stand still, as the hand-over row of tick_cases shows.
  EXPECT_EQ(busy, 0);
}

// With no list, Esc and the title key reach neither 133 nor 103 and show no title. Home still
// hands over once, so the count of 141 also proves that the keys were delivered.
TEST_F(WindowProcedure, EscAndTitleKeyNeedAMovieListAndHomeDoesNot) {
  options_.events = {key_at(100, KEY_ESC), key_at(150, KEY_TITLE), key_at(200, KEY_HOME),
                     back_at(400)};
  options_.until_ms = 600;
  make_machine();
  ASSERT_EQ(run_program(), 0);
  EXPECT_EQ(trace().count(133), 0u);
  EXPECT_EQ(trace().count(103), 0u);
  EXPECT_EQ(trace().count(141), 1u);
  EXPECT_EQ(title_shown, 0);
}

// The title sets the level back to the saved one and the switch to 0. Home is pressed while it is
// up, and the second title key press takes it down again.
TEST_F(WindowProcedure, TitleKeyShowsTheTitleAndSurvivesAHandOver) {
  write_list({write_script("S0.TXT", {"-k"})});
  write_memory(12, 0);
  options_.events = {key_at(100, KEY_TITLE), key_at(150, KEY_HOME), back_at(200),
                     key_at(300, KEY_TITLE)};
  options_.until_ms = 400;
  make_machine();
  struct Seen {
    int16_t title;
    uint16_t switch_178;
    int16_t level;
  };
  Seen up{}, after_home{}, down{};
  auto look = [&](Seen& s) {
    s = {title_shown, machine_->shell().switch_178(), machine_->shell().device_level()};
  };
  machine_->at_time(120, [&] { look(up); });
  machine_->at_time(250, [&] { look(after_home); });
  machine_->at_time(350, [&] { look(down); });
  ASSERT_EQ(run_program(), 0);

  const int16_t saved = static_cast<int16_t>(trace().calls(104).front().result);
  EXPECT_EQ(up.title, 1);
  EXPECT_EQ(up.switch_178, 0);
  EXPECT_EQ(up.level, saved);
  EXPECT_EQ(after_home.title, 1);
  // The title is still up, yet switch and level now have the picture screen's values, 1 and 2,
  // since coming back from a hand-over sets them regardless of the title.
  EXPECT_EQ(after_home.switch_178, 1);
  EXPECT_EQ(after_home.level, 2);
  EXPECT_EQ(down.title, 0);
  EXPECT_EQ(down.switch_178, 1);
  EXPECT_EQ(down.level, 2);

  // Going out: level first, 178 second; coming back: 178 first.
  const size_t on = first_of(104, first_of(145, first_of(2, 0)));
  // The nested search skips start-up's own 104 call: it goes from the first service 2 to the
  // key-state question of the title key, and from there to the level set for the title.
  ASSERT_LT(on + 1, trace().records().size());
  EXPECT_EQ(trace().records()[on].number(0), saved);
  EXPECT_EQ(trace().records()[on + 1].service, 178);
  EXPECT_EQ(trace().records()[on + 1].number(0), 0);

  // The title screen carries the credit lines.
  bool credits = false;
  // The time range covers only the title's stay on the screen, from its key at 100 to the one at
  // 300 that removes it.
  for (const auto& r : trace().calls(96))
    if (r.t_ms >= 100 && r.t_ms < 300 && r.number(2) == 175) credits = true;
  EXPECT_TRUE(credits);
}

} // namespace
} // namespace frame_test
