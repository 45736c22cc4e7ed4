// The idle chain a real-clock frontend paces: self-posted ticks that show
// nothing new, whether they leave the screen alone or keep rewriting
// screens it has shown a moment ago.
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "device/messages.h"
#include "device/platform.h"
#include "host/frontend/input.h"
#include "tests/support/test_window.h"

namespace vistrell::host::testing {
namespace {

constexpr uint16_t tick = 0x401;

// A virtual clock that asks for the idle chain and keeps the longest one.
class CountingFrontend final : public Frontend {
public:
  uint64_t now_ms() const override { return now_; }
  bool counts_idle_chain() const override { return true; }
  void dispatched() override { ++now_; }
  void pump(const QueueState& state, InputSink& sink) override {
    longest = std::max(longest, state.idle_chain);
    if (++pumps >= 400) sink.end_loop();
  }
  uint64_t longest = 0;
  int pumps = 0;

private:
  uint64_t now_ = 0;
};

// Runs a window that calls on_tick for its create message and each tick,
// then posts the next tick, until the loop ends.
void run_tick_chain(Machine& m, const std::function<void(const Seen&)>& on_tick) {
  TestWindow::reaction = [&](const Seen& s) -> std::optional<int32_t> {
    if (s.message != 1 && s.message != tick) return std::nullopt;
    on_tick(s);
    shell_post_message(s.window, tick, 0, 0);
    return 0;
  };
  vistrell::test::create_test_window(m, &TestWindow::procedure);
  vistrell::test::run_loop(m);
  TestWindow::reaction = nullptr;
}

TEST(IdleChain, TicksRewritingRecentScreensCountAsIdle) {
  struct Case {
    const char* name;
    int screens; // distinct screens the ticks cycle through (0: a new one each tick)
    bool idle;
  };
  for (const Case& c :
       {Case{"the same screen", 1, true}, Case{"two fills in turn", 2, true},
        Case{"a cycle of six pictures", 6, true}, Case{"a new screen each tick", 0, false}}) {
    SCOPED_TRACE(c.name);
    auto frontend = std::make_unique<CountingFrontend>();
    CountingFrontend* counting = frontend.get();
    MachineOptions o;
    o.frontend = std::move(frontend);
    auto m = make_machine(std::move(o));
    int n = 0;
    run_tick_chain(*m, [&](const Seen&) {
      uint8_t* screen = m->screen();
      const int k = c.screens == 0 ? n : n % c.screens;
      std::memset(screen, k & 0xFF, 61440);
      std::memcpy(screen, &k, sizeof k);
      ++n;
    });
    if (c.idle)
      EXPECT_GT(counting->longest, 300u);
    else
      EXPECT_EQ(counting->longest, 0u);
  }
}

// The virtual clock paces only chains that change nothing at all: a tick
// that touches a file, a timer or the screen's bytes keeps its 1 ms quantum,
// and pacing never moves what comes at a time of its own (a key, the close).
TEST(StillChain, OnlyTicksThatChangeNothingAreSkippedOnTheVirtualClock) {
  struct Case {
    const char* name;
    void (*tick)(uint16_t window, int n);
    bool paced;
  };
  const Case cases[] = {
      {"nothing", [](uint16_t, int) {}, true},
      {"the same bytes written again",
       [](uint16_t, int) { std::memset(TestWindow::machine->screen(), 0x55, 61440); }, true},
      {"a drawing service",
       [](uint16_t w, int) {
         const uint16_t dc = shell_get_dc(w);
         const int16_t rect[4] = {0, 0, 9, 9};
         shell_dc_rect_66(dc, rect);
         shell_release_dc(w, dc);
       },
       true},
      {"a file looked for", [](uint16_t, int) { file_open("A:\\NONE.TXT", "r"); }, false},
      {"a timer set", [](uint16_t w, int) { shell_set_timer(w, 7, 30000); }, false},
      {"a new screen",
       [](uint16_t, int n) { std::memcpy(TestWindow::machine->screen(), &n, sizeof n); }, false},
      {"far memory kept", [](uint16_t, int) { far_alloc(16); }, false},
  };
  struct Run {
    uint64_t key_at = 0, end = 0, dispatched = 0;
  };
  static void (*tick_of_case)(uint16_t, int) = nullptr;
  const auto run = [](bool pace) {
    MachineOptions o;
    o.pace_still_chains = pace;
    o.limit_ms = std::nullopt;
    o.events = {InputEvent{5'000, InputEvent::Key, 0x0D, false, false},
                InputEvent{10'000, InputEvent::Close, 0, false, false}};
    auto m = make_machine(std::move(o));
    int n = 0;
    run_tick_chain(*m, [&](const Seen& s) {
      if (s.message == tick) tick_of_case(s.window, n++);
    });
    Run r;
    const auto keys = TestWindow::of(MSG_KEY_DOWN);
    r.key_at = keys.empty() ? 0 : keys.front().t_ms;
    r.end = m->shell().now_ms();
    r.dispatched = m->shell().dispatched_messages();
    return r;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tick_of_case = c.tick;
    const Run every = run(false);
    const Run paced = run(true);
    // The key and the close come when they are due, paced or not.
    EXPECT_EQ(paced.key_at, every.key_at);
    EXPECT_EQ(paced.end, every.end);
    EXPECT_GT(every.dispatched, 9'000u);
    if (c.paced)
      EXPECT_LT(paced.dispatched, 500u);
    else
      EXPECT_EQ(paced.dispatched, every.dispatched);
  }
}

} // namespace
} // namespace vistrell::host::testing
