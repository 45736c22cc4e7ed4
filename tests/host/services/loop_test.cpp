// The message loop, the window's life, timers and the virtual clock.
#include <gtest/gtest.h>

#include "host/machine/machine.h"
#include "tests/support/program_loop.h"
#include "tests/support/test_window.h"

namespace vistrell::host::testing {
namespace {

// Drives a test window on a machine with a virtual clock and checks which messages arrive, in what
// order and at which millisecond. A typical test makes a machine, puts a handler in
// TestWindow::reaction, creates the window, runs the loop and then reads what TestWindow::seen
// recorded. The handler has to be in place before the window is created, because message 1 is
// delivered during that call. It returns nullopt for messages it leaves to the default handling.
// Time advances by dispatches and by jumps to the next due event, so tests can compare exact
// times.
constexpr uint16_t tick = 0x401;

TEST(ShellLoop, CreateIsDeliveredDuringTheCallBeforeTheWindowIsKnown) {
  auto m = make_machine();
  ASSERT_TRUE(m);
  uint16_t returned = 0;
  TestWindow::reaction = [&](const Seen& s) -> std::optional<int32_t> {
    if (s.message == 1) {
      EXPECT_EQ(returned, 0); // still inside service 6
    }
    return std::nullopt;
  };
  returned = vistrell::test::create_test_window(*m, &TestWindow::procedure);
  ASSERT_NE(returned, 0);
  // Creation delivers message 1 and nothing else, and that message already carries the handle the
  // call has yet to return.
  ASSERT_EQ(TestWindow::seen.size(), 1u);
  EXPECT_EQ(TestWindow::seen[0].message, 1);
  EXPECT_EQ(TestWindow::seen[0].window, returned);
  // A second window is refused: the handheld runs one.
  EXPECT_EQ(vistrell::test::create_test_window(*m, &TestWindow::procedure), 0);
}

// Both calls reach the window procedure without a running loop: message 15 is seen once the update
// returns, with nothing left in the queue, and message 2 once the destroy returns.
TEST(ShellLoop, UpdateDeliversPaintDirectlyAndDestroyDeliversDestroy) {
  auto m = make_machine();
  const uint16_t w = vistrell::test::create_test_window(*m, &TestWindow::procedure);
  shell_show_window(w, 5);
  shell_update_window(w);
  ASSERT_EQ(TestWindow::of(15).size(), 1u);
  EXPECT_EQ(m->shell().queued(), 0u);
  EXPECT_EQ(shell_destroy_window(w), 1);
  EXPECT_EQ(TestWindow::of(2).size(), 1u);
  EXPECT_FALSE(m->shell().window_alive());
  EXPECT_EQ(shell_destroy_window(w), 0);
}

TEST(ShellLoop, PostedMessagesKeysAndCloseArriveInOrderOfTime) {
  MachineOptions o;
  // The key for 5 ms is listed before the one for 2 ms; delivery goes by time, so 0x25 comes
  // before 0x0D.
  o.events = {{5, InputEvent::Key, 0x0D, false, false}, {2, InputEvent::Key, 0x25, false, false}};
  // Closes the window at 50 ms: message 16 arrives then and, as the handler passes it on, message
  // 2 follows.
  o.until_ms = 50;
  auto m = make_machine(std::move(o));
  TestWindow::reaction = [&](const Seen& s) -> std::optional<int32_t> {
    if (s.message == 1) {
      EXPECT_NE(shell_post_message(s.window, 0x500, 1, 0), 0);
      EXPECT_NE(shell_post_message(s.window, 0x500, 2, 0), 0);
    }
    return std::nullopt;
  };
  vistrell::test::create_test_window(*m, &TestWindow::procedure);
  EXPECT_TRUE(vistrell::test::run_loop_for(*m, 1000));

  std::vector<std::pair<uint16_t, uint16_t>> order;
  for (const Seen& s : TestWindow::seen)
    order.emplace_back(s.message, s.wparam);
  // The two posts made during creation are dispatched at 0 and 1 ms, before the first key is due
  // at 2 ms.
  const std::vector<std::pair<uint16_t, uint16_t>> expected = {
      {1, 0}, {0x500, 1}, {0x500, 2}, {0x100, 0x25}, {0x100, 0x0D}, {16, 0}, {2, 0}};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(TestWindow::of(0x100)[0].t_ms, 2u);
  EXPECT_EQ(TestWindow::of(0x100)[1].t_ms, 5u);
  EXPECT_EQ(TestWindow::of(16)[0].t_ms, 50u);
}

TEST(ShellLoop, GetMessageFillsTheRecordAndReturnsZeroAfterQuit) {
  auto m = make_machine();
  const uint16_t w = vistrell::test::create_test_window(*m, &TestWindow::procedure);
  ASSERT_NE(shell_post_message(w, 0x1234, 0xBEEF, -2), 0);
  uint8_t record[MESSAGE_RECORD_BYTES];
  // The filler exposes bytes the call fails to write, above all in the fields expected to be 0.
  std::fill(std::begin(record), std::end(record), 0xAA);
  ASSERT_EQ(shell_get_message(record, 0), 1);
  // The 32-bit fields start at 6, 10 and 14, which are not multiples of four, so the record is
  // read by byte offset and not through a struct.
  EXPECT_EQ(read_le16(record + 0), w);
  EXPECT_EQ(read_le16(record + 2), 0x1234);
  EXPECT_EQ(read_le16(record + 4), 0xBEEF);
  EXPECT_EQ(static_cast<int32_t>(read_le32(record + 6)), -2);
  EXPECT_EQ(read_le32(record + 10), 0u);
  EXPECT_EQ(read_le32(record + 14), 0u);
  EXPECT_EQ(shell_dispatch_message(record), 0);
  EXPECT_EQ(TestWindow::seen.back().message, 0x1234);
  EXPECT_EQ(shell_filter_message_144(record), 0);
  EXPECT_EQ(shell_filter_message_142(record), 0);

  // Quit stays in force: the first fetch after it returns 0 with a wparam of 0, and the next fetch
  // returns 0 again.
  shell_post_quit();
  EXPECT_EQ(shell_get_message(record, 0), 0);
  EXPECT_EQ(read_le16(record + 4), 0);
  EXPECT_EQ(shell_get_message(record, 0), 0);
}

// Handle 0 is tried before a window exists and w + 1 while one does; the post succeeds only for
// the handle that creation returned.
TEST(ShellLoop, PostFailsForAWindowThatIsNotThere) {
  auto m = make_machine();
  EXPECT_EQ(shell_post_message(0, tick, 0, 0), 0);
  const uint16_t w = vistrell::test::create_test_window(*m, &TestWindow::procedure);
  EXPECT_EQ(shell_post_message(static_cast<uint16_t>(w + 1), tick, 0, 0), 0);
  EXPECT_NE(shell_post_message(w, tick, 0, 0), 0);
}

TEST(ShellLoop, PostsFailAt10000WaitingWhileInputStillArrivesAndTheOrderHolds) {
  MachineOptions o;
  o.events = {{0, InputEvent::Key, 0x0D, false, false}};
  o.trace_in_memory = false; // 12000 calls
  auto m = make_machine(std::move(o));
  const uint16_t w = vistrell::test::create_test_window(*m, &TestWindow::procedure);
  constexpr int limit = 10000;
  // Nothing is fetched while filling, so the first 10000 posts fit and the next is refused. The
  // wparam numbers them for the order check below.
  for (int i = 0; i < limit; ++i)
    ASSERT_NE(shell_post_message(w, tick, static_cast<uint16_t>(i), 0), 0) << i;
  EXPECT_EQ(shell_post_message(w, tick, 0, 0), 0);
  EXPECT_EQ(m->shell().queued(), static_cast<std::size_t>(limit));

  // Take every message; each one taken makes room for one more post (2000
  // in all, so the queue's storage wraps around), the key counting as one.
  uint8_t record[MESSAGE_RECORD_BYTES];
  std::vector<uint16_t> ticks;
  int keys = 0, posted = limit;
  while (m->shell().queued() > 0) {
    ASSERT_EQ(shell_get_message(record, 0), 1);
    if (read_le16(record + 2) == 0x100)
      ++keys;
    else
      ticks.push_back(read_le16(record + 4));
    // A refused post leaves the number unchanged, so the same value is tried again after the next
    // fetch and the accepted values stay consecutive. They end at 11999, which fits the 16-bit
    // wparam.
    if (posted < limit + 2000 && shell_post_message(w, tick, static_cast<uint16_t>(posted), 0) != 0)
      ++posted;
  }
  EXPECT_EQ(keys, 1);
  ASSERT_EQ(ticks.size(), static_cast<std::size_t>(posted));
  for (std::size_t i = 0; i < ticks.size(); ++i)
    ASSERT_EQ(ticks[i], i) << i;
}

TEST(ShellLoop, EachDispatchCostsOneMillisecondSoATickChainLetsTimePass) {
  auto m = make_machine();
  int ticks = 0;
  TestWindow::reaction = [&](const Seen& s) -> std::optional<int32_t> {
    // The creation message posts the first tick and ticks 1 to 249 each post the next; the 250th
    // posts none, which ends the chain.
    if (s.message == 1 || (s.message == tick && ++ticks < 250))
      shell_post_message(s.window, tick, 0, 0);
    return std::nullopt;
  };
  vistrell::test::create_test_window(*m, &TestWindow::procedure);
  vistrell::test::run_loop_for(*m, 10'000);
  const auto seen = TestWindow::of(tick);
  ASSERT_EQ(seen.size(), 250u);
  // Message 1 is delivered without a dispatch and costs no time, so the first tick is seen at 0 ms
  // and the last at 249 ms.
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].t_ms, i);
}

TEST(ShellLoop, AnEmptyQueueJumpsToTheNextTimer) {
  auto m = make_machine();
  TestWindow::reaction = [&](const Seen& s) -> std::optional<int32_t> {
    if (s.message == 1) {
      EXPECT_NE(shell_set_timer(s.window, 1, 700), 0);
    }
    if (s.message == 0x113) shell_kill_timer(s.window, 1);
    return std::nullopt;
  };
  vistrell::test::create_test_window(*m, &TestWindow::procedure);
  uint8_t record[MESSAGE_RECORD_BYTES];
  // Nothing is queued and no input is due, so the clock goes straight from 0 to 700. The message
  // is fetched but not dispatched, so the clock still reads 700 afterwards and not 701.
  ASSERT_EQ(shell_get_message(record, 0), 1);
  EXPECT_EQ(read_le16(record + 2), 0x113);
  EXPECT_EQ(read_le16(record + 4), 1);
  EXPECT_EQ(read_le32(record + 10), 700u);
  EXPECT_EQ(m->shell().now_ms(), 700u);
}

TEST(ShellLoop, TimersRepeatUntilKilledAndRestartWhenSetAgain) {
  struct Case {
    const char* name;
    int kill_after;                  // timer messages before the kill; 0: never
    std::optional<uint64_t> restart; // a key at this time sets the timer again
    std::vector<uint64_t> times;
  };
  // A 100 ms timer run until 560 ms fires at 100 to 500. Setting it again at 250 starts a full
  // period from that moment, so the firing at 300 is dropped and 350, 450 and 550 follow.
  const std::vector<Case> cases = {
      {"repeats", 0, std::nullopt, {100, 200, 300, 400, 500}},
      {"killed after three", 3, std::nullopt, {100, 200, 300}},
      {"restarted at 250", 0, 250, {100, 200, 350, 450, 550}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MachineOptions o;
    if (c.restart) o.events = {{*c.restart, InputEvent::Key, 0x0D, false, false}};
    // The machine lives for one pass and has to be gone before the next is made, as only one may
    // exist at a time.
    auto m = make_machine(std::move(o));
    int count = 0;
    TestWindow::reaction = [&](const Seen& s) -> std::optional<int32_t> {
      if (s.message == 1) shell_set_timer(s.window, 7, 100);
      if (s.message == 0x100) {
        EXPECT_NE(shell_set_timer(s.window, 7, 100), 0);
      }
      if (s.message == 0x113) {
        EXPECT_EQ(s.wparam, 7);
        ++count;
        // The count is at least 1 here, so a kill_after of 0 never matches and the timer keeps
        // running.
        if (count == c.kill_after) {
          EXPECT_EQ(shell_kill_timer(s.window, 7), 1);
        }
      }
      return std::nullopt;
    };
    vistrell::test::create_test_window(*m, &TestWindow::procedure);
    vistrell::test::run_loop_for(*m, 560);
    std::vector<uint64_t> times;
    for (const Seen& s : TestWindow::of(0x113))
      times.push_back(s.t_ms);
    EXPECT_EQ(times, c.times);
    EXPECT_EQ(m->shell().timer_running(7), c.kill_after == 0);
  }
}

TEST(ShellLoop, InjectedTimerFailuresFailTheNextStartsOnly) {
  auto m = make_machine();
  const uint16_t w = vistrell::test::create_test_window(*m, &TestWindow::procedure);
  // The next two starts answer 0 and leave the timer stopped; the injected failures are then used
  // up and the third start of the same timer works.
  m->fail_next_timer_starts(2);
  EXPECT_EQ(shell_set_timer(w, 1, 10), 0);
  EXPECT_EQ(shell_set_timer(w, 1, 10), 0);
  EXPECT_FALSE(m->shell().timer_running(1));
  EXPECT_NE(shell_set_timer(w, 1, 10), 0);
  EXPECT_TRUE(m->shell().timer_running(1));
  EXPECT_EQ(shell_kill_timer(w, 2), 0);
}

TEST(ShellLoop, KeyStateTellsShiftAndCtrlOfTheKeyBeingDispatched) {
  MachineOptions o;
  o.events = {{1, InputEvent::Key, 0x70, false, false},
              {2, InputEvent::Key, 0x70, true, false},
              {3, InputEvent::Key, 0x70, false, true},
              {4, InputEvent::Key, 0x70, true, true}};
  auto m = make_machine(std::move(o));
  std::vector<std::pair<bool, bool>> held;
  TestWindow::reaction = [&](const Seen& s) -> std::optional<int32_t> {
    // The state belongs to the key being dispatched, so it has to be asked for inside the handler.
    // The last two fields of an event come back as key codes 0x10 and 0x11, in that order.
    if (s.message == 0x100)
      held.emplace_back(shell_get_key_state(0x10) != 0, shell_get_key_state(0x11) != 0);
    return std::nullopt;
  };
  vistrell::test::create_test_window(*m, &TestWindow::procedure);
  vistrell::test::run_loop_for(*m, 100);
  const std::vector<std::pair<bool, bool>> expected = {
      {false, false}, {true, false}, {false, true}, {true, true}};
  EXPECT_EQ(held, expected);
  EXPECT_EQ(shell_get_key_state(0x10), 0); // no key being dispatched
}

TEST(ShellLoop, DefaultHandlingOfCloseDestroysTheWindow) {
  auto m = make_machine();
  TestWindow::reaction = [&](const Seen& s) -> std::optional<int32_t> {
    if (s.message == 16) return shell_default_procedure(s.window, s.message, s.wparam, s.lparam);
    return std::nullopt;
  };
  const uint16_t w = vistrell::test::create_test_window(*m, &TestWindow::procedure);
  // Unlike message 16, this one has no effect in the default procedure: it answers 0 and the
  // window stays alive.
  EXPECT_EQ(shell_default_procedure(w, 0x503, 0, 0), 0);
  EXPECT_TRUE(m->shell().window_alive());
  m->shell().close_at(10);
  EXPECT_TRUE(vistrell::test::run_loop_for(*m, 1000));
  EXPECT_EQ(TestWindow::of(2).size(), 1u);
  EXPECT_EQ(TestWindow::of(16)[0].t_ms, 10u);
}

TEST(ShellLoop, AnIdleMachineIsClosedAndAWindowThatStaysIsEndedAfterGrace) {
  struct Case {
    const char* name;
    bool obeys_close;
    uint64_t end_ms;
  };
  // Message 0x113 comes at 300 and its dispatch costs 1 ms, so the machine falls idle at 301.
  // Obeying the close takes one more dispatch and ends at 302; a window that stays is ended 5000
  // ms after 301, at 5301.
  for (const Case c : {Case{"obeys", true, 302}, Case{"ignores close", false, 5301}}) {
    SCOPED_TRACE(c.name);
    auto m = make_machine();
    TestWindow::reaction = [&](const Seen& s) -> std::optional<int32_t> {
      if (s.message == 1) shell_set_timer(s.window, 1, 300);
      // Killing the timer is what leaves the machine idle, since a repeating timer would keep
      // supplying a next event.
      if (s.message == 0x113) shell_kill_timer(s.window, 1);
      if (s.message == 16 && !c.obeys_close) return 0;
      return std::nullopt;
    };
    vistrell::test::create_test_window(*m, &TestWindow::procedure);
    vistrell::test::run_loop(*m);
    EXPECT_TRUE(m->shell().loop_ended());
    EXPECT_TRUE(m->headless()->closed_when_idle());
    EXPECT_EQ(m->shell().now_ms(), c.end_ms);
  }
}

TEST(ShellLoop, HandOverLastsUntilBackOrOneSecondWhileMessagesReachTheWindow) {
  struct Case {
    const char* name;
    std::vector<InputEvent> events;
    uint64_t back_ms;
  };
  // The hand-over begins with the key at 10 ms and, without a BACK, ends 1000 ms later at 1010. In
  // the second case the BACK at 2 ms is past before it begins and does not count, while the one at
  // 2500 ends it, well beyond the one second.
  const std::vector<Case> cases = {
      {"one second without BACK", {{10, InputEvent::Key, 0x1B, false, false}}, 1010},
      {"until the scripted BACK",
       {{10, InputEvent::Key, 0x1B, false, false}, {2, InputEvent::Back}, {2500, InputEvent::Back}},
       2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MachineOptions o;
    o.events = c.events;
    // Closes the window after both hand-overs are over; the repeating timer would otherwise keep
    // the loop supplied with messages.
    o.until_ms = 4000;
    auto m = make_machine(std::move(o));
    bool busy = false;
    int ticks_while_busy = 0;
    uint64_t returned_at = 0;
    TestWindow::reaction = [&](const Seen& s) -> std::optional<int32_t> {
      if (s.message == 1) shell_set_timer(s.window, 1, 100);
      if (s.message == 0x113 && busy) ++ticks_while_busy;
      // The handler is entered again while call 103 is still running, so busy keeps a second
      // hand-over from starting inside the first.
      if (s.message == 0x100 && s.wparam == 0x1B && !busy) {
        busy = true;
        EXPECT_NE(shell_window_call_103(s.window, 0, 0, 0), 0);
        busy = false;
        returned_at = m->shell().now_ms();
      }
      return std::nullopt;
    };
    vistrell::test::create_test_window(*m, &TestWindow::procedure);
    vistrell::test::run_loop(*m);
    EXPECT_EQ(returned_at, c.back_ms);
    // With a tick every 100 ms the first case needs at least 1000 / 100 - 1 = 9 and the second
    // 2490 / 100 - 1 = 23. The one less allows for ticks that fall at the edges of the hand-over.
    EXPECT_GE(ticks_while_busy, static_cast<int>((c.back_ms - 10) / 100) - 1);
    EXPECT_FALSE(m->shell().in_hand_over());
  }
}

TEST(ShellLoop, CallOneFortyOneIsAHandOverToo) {
  auto m = make_machine();
  const uint16_t w = vistrell::test::create_test_window(*m, &TestWindow::procedure);
  shell_post_message(w, tick, 0, 0);
  // No loop runs here, so the call itself has to dispatch the waiting tick. That dispatch's 1 ms
  // falls within the second, so the clock ends at 1000 and not 1001.
  EXPECT_NE(shell_call_141(), 0);
  EXPECT_EQ(m->shell().now_ms(), 1000u);
  EXPECT_EQ(TestWindow::of(tick).size(), 1u); // delivered meanwhile
}

TEST(ShellLoop, TimeHooksRunWhenTheClockReachesThem) {
  auto m = make_machine();
  std::vector<uint64_t> at;
  // The later hook is registered first, yet they run by time. The clock stops at exactly 250 for
  // the hook although no message or timer is due then.
  m->at_time(250, [&] { at.push_back(m->shell().now_ms()); });
  m->at_time(0, [&] { at.push_back(m->shell().now_ms()); });
  vistrell::test::create_test_window(*m, &TestWindow::procedure);
  vistrell::test::run_loop_for(*m, 400);
  EXPECT_EQ(at, (std::vector<uint64_t>{0, 250}));
  EXPECT_EQ(m->shell().now_ms(), 400u);
}

TEST(ShellLoop, DeviceLevelBookkeepingAndInstance) {
  MachineOptions o;
  o.initial_device_level = 1;
  auto m = make_machine(std::move(o));
  // Setting a level answers the one it replaces, first the 1 from the options and then 2; a
  // negative level is kept as given.
  EXPECT_EQ(shell_set_device_level(2), 1);
  EXPECT_EQ(shell_set_device_level(-3), 2);
  EXPECT_EQ(m->shell().device_level(), -3);
  EXPECT_NE(shell_get_instance(), 0);
  EXPECT_NE(shell_attach_128(shell_get_instance(), 0), 0);
  shell_switch_178(1);
  EXPECT_EQ(m->shell().switch_178(), 1);
  shell_tone(1400, 2);
  ASSERT_EQ(m->shell().tones().size(), 1u);
  EXPECT_EQ(m->shell().tones()[0].pitch, 1400);
  EXPECT_EQ(m->shell().tones()[0].length, 2);
}

TEST(ShellLoop, ClassesRegisterOnceAndUnregister) {
  auto m = make_machine();
  const window_class_record r{&TestWindow::procedure, shell_get_instance(), 0, 0, "VISTRELL"};
  EXPECT_NE(shell_register_class(&r), 0);
  EXPECT_EQ(shell_register_class(&r), 0);
  EXPECT_EQ(shell_register_class(nullptr), 0);
  // No window exists at either create call in this test, so the 0 comes from the unknown class and
  // not from the one-window limit.
  EXPECT_EQ(shell_create_window(shell_get_instance(), "OTHER", 0, 0, 0, 0), 0);
  EXPECT_NE(shell_unregister_class("VISTRELL", shell_get_instance()), 0);
  EXPECT_EQ(shell_create_window(shell_get_instance(), "VISTRELL", 0, 0, 0, 0), 0);
}

TEST(ShellLoop, RunsAnEntryFunctionWithItsArguments) {
  auto m = make_machine();
  // Static, so that the lambda below can reach it without a capture. It keeps its contents if the
  // test is repeated in one process, hence the clear.
  static std::vector<std::string> got;
  got.clear();
  const int exit_value = m->run(
      [](int16_t argc, char** argv) -> int16_t {
        for (int i = 0; i < argc; ++i)
          got.emplace_back(argv[i]);
        // The argument list has to end in a null pointer; 42 shows that it does and that run
        // passes on the entry function's return value.
        return argv[argc] == nullptr ? 42 : 0;
      },
      {"A:\\VISTRL12.EXE", "x"});
  EXPECT_EQ(exit_value, 42);
  EXPECT_EQ(got, (std::vector<std::string>{"A:\\VISTRL12.EXE", "x"}));
}

TEST(ShellLoop, OnlyOneMachineAtATime) {
  // This machine has to stay alive until the end of the test, because its existence is what makes
  // the second creation fail.
  auto m = make_machine();
  std::string error;
  EXPECT_EQ(Machine::create({}, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(ShellLoop, AnUnmappableDriveIsRefusedWithOneLine) {
  MachineOptions o;
  // A missing folder fails the creation itself, with the drive letter in the text, and not some
  // later file access.
  o.drives['D'] = "/nonexistent/vistrell/folder";
  std::string error;
  EXPECT_EQ(Machine::create(std::move(o), &error), nullptr);
  EXPECT_NE(error.find("drive D"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

} // namespace
} // namespace vistrell::host::testing

namespace vistrell::host::testing {
namespace {

// Tones go to the frontend either way; the shell keeps them only when asked
// (--wav, recordings), so a long window run holds none.
TEST(ShellTones, KeptOnlyWhenAsked) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    MachineOptions options;
    options.keep_tones = keep;
    auto m = make_machine(std::move(options));
    for (int i = 0; i < 3; ++i)
      shell_tone(440, 1);
    EXPECT_EQ(m->shell().tones().size(), keep ? 3u : 0u);
  }
}

} // namespace
} // namespace vistrell::host::testing
