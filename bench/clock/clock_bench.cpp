// How fast the virtual clock runs a movie that mostly waits: sixty one-second
// waits the way the player makes them (a tick chain that arms the timer, the
// timer message that kills it and posts the next tick), and a paused movie
// whose ticks only keep themselves alive for sixty seconds. Goal: sixty
// virtual seconds in under 50 ms of real time.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>

#include "host/machine/machine.h"
#include "tests/support/program_loop.h"

namespace {

using vistrell::host::Machine;
using vistrell::host::MachineOptions;

constexpr uint16_t tick = 0x401;
constexpr int waits = 60;
constexpr double goal_ms = 50.0;

int waits_done = 0;
bool timer_armed = false;
uint64_t paused_until = 0;
Machine* machine = nullptr;

int32_t movie_of_waits(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam, int32_t,
                       int32_t) {
  switch (message) {
  case 1:
    shell_post_message(window, tick, 0, 0);
    return 0;
  case 2:
    shell_post_quit();
    return 0;
  case 0x113:
    shell_kill_timer(window, wparam);
    timer_armed = false;
    [[fallthrough]];
  case tick:
    if (!timer_armed) {
      if (waits_done == waits) {
        shell_destroy_window(window);
        return 0;
      }
      ++waits_done;
      timer_armed = shell_set_timer(window, 1, 1000) != 0;
    }
    if (!timer_armed) shell_post_message(window, tick, 0, 0);
    return 0;
  default:
    return shell_default_procedure(window, message, wparam, lparam);
  }
}

int32_t paused_movie(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam, int32_t,
                     int32_t) {
  switch (message) {
  case 1:
    shell_post_message(window, tick, 0, 0);
    return 0;
  case 2:
    shell_post_quit();
    return 0;
  case tick:
    if (machine->shell().now_ms() >= paused_until)
      shell_destroy_window(window);
    else
      shell_post_message(window, tick, 0, 0);
    return 0;
  default:
    return shell_default_procedure(window, message, wparam, lparam);
  }
}

std::unique_ptr<Machine> make_machine() {
  MachineOptions o;
  o.trace_in_memory = false;
  o.text = false;
  std::string error;
  auto m = Machine::create(std::move(o), &error);
  if (!m) std::fprintf(stderr, "bench_clock: %s\n", error.c_str());
  machine = m.get();
  return m;
}

void report(benchmark::State& state, double real_ms, uint64_t virtual_ms) {
  state.counters["virtual_s"] = static_cast<double>(virtual_ms) / 1000.0;
  state.counters["real_ms"] = real_ms;
  state.counters["ratio_to_goal"] = real_ms / goal_ms; // below 1 meets the goal
}

// Runs one movie per iteration on a fresh machine and reports the real
// time of the last run beside the virtual time it covered.
void run_movie(benchmark::State& state, shell_window_callback movie, void (*prepare)()) {
  double real_ms = 0;
  uint64_t virtual_ms = 0;
  for (auto _ : state) {
    auto m = make_machine();
    if (!m) {
      state.SkipWithError("no machine");
      return;
    }
    prepare();
    const auto start = std::chrono::steady_clock::now();
    vistrell::test::create_test_window(*m, movie);
    vistrell::test::run_loop(*m);
    real_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    virtual_ms = m->shell().now_ms();
  }
  report(state, real_ms, virtual_ms);
}

void BM_SixtyOneSecondWaits(benchmark::State& state) {
  run_movie(state, &movie_of_waits, [] {
    waits_done = 0;
    timer_armed = false;
  });
}
BENCHMARK(BM_SixtyOneSecondWaits)->Unit(benchmark::kMillisecond);

void BM_SixtySecondsPaused(benchmark::State& state) {
  run_movie(state, &paused_movie, [] { paused_until = 60'000; });
}
BENCHMARK(BM_SixtySecondsPaused)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
