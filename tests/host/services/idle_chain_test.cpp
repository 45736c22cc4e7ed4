// The idle chain a real-clock frontend paces: self-posted ticks that show
// nothing new, whether they leave the screen alone or keep rewriting
// screens it has shown a moment ago.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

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
    TestWindow::reaction = [&](const Seen& s) -> std::optional<int32_t> {
      if (s.message == 1 || s.message == tick) {
        uint8_t* screen = m->screen();
        const int k = c.screens == 0 ? n : n % c.screens;
        std::memset(screen, k & 0xFF, 61440);
        std::memcpy(screen, &k, sizeof k);
        ++n;
        shell_post_message(s.window, tick, 0, 0);
        return 0;
      }
      return std::nullopt;
    };
    vistrell::test::create_test_window(*m, &TestWindow::procedure);
    vistrell::test::run_loop(*m);
    TestWindow::reaction = nullptr;
    if (c.idle)
      EXPECT_GT(counting->longest, 300u);
    else
      EXPECT_EQ(counting->longest, 0u);
  }
}

} // namespace
} // namespace vistrell::host::testing
