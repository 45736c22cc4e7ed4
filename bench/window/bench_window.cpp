// How much of a core the window frontend takes while a movie is paused: a
// window procedure keeps a self-posted tick chain alive and changes nothing.
// Measured once with pacing and once without, for the same real time.
//
//   bench_window [SECONDS [on|off]]   (default 10 s each, both)
//
// Without a display it uses SDL's offscreen driver.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

#include "host/machine/machine.h"
#include "host/window/sdl_window.h"
#include "host/window/window_frontend.h"
#include "shell/shell.h"
#include "tests/support/program_loop.h"

namespace {

using namespace vistrell::host;

constexpr uint16_t tick = 0x401;

int32_t paused_movie(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam, int32_t,
                     int32_t) {
  if (message == tick) {
    shell_post_message(window, tick, 0, 0);
    return 0;
  }
  return shell_default_procedure(window, message, wparam, lparam);
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Share {
  double core = 0; // CPU seconds per real second
  uint64_t ticks = 0;
  uint64_t frames = 0; // presented while measuring
};

bool measure(bool pacing, uint64_t span_ms, Share& out) {
  WindowOptions options;
  options.scale = 1;
  options.pacing = pacing;
  std::string error;
  MachineOptions mo;
  mo.frontend = make_window_frontend(options, &error);
  if (!mo.frontend) {
    std::fprintf(stderr, "bench_window: %s\n", error.c_str());
    return false;
  }
  mo.text = false;
  auto machine = Machine::create(std::move(mo), &error);
  if (!machine) {
    std::fprintf(stderr, "bench_window: %s\n", error.c_str());
    return false;
  }
  const uint16_t window = vistrell::test::create_test_window(*machine, paused_movie);
  shell_post_message(window, tick, 0, 0);
  // The first second loads SDL's drivers and presents the first frame:
  // not part of resting.
  vistrell::test::run_loop_for(*machine, 1000);
  const uint64_t ticks0 = machine->shell().dispatched_messages();
  auto* frontend = dynamic_cast<WindowFrontend*>(&machine->frontend());
  const uint64_t frames0 = frontend ? frontend->presented_frames() : 0;
  const auto wall0 = std::chrono::steady_clock::now();
  const double cpu0 = cpu_seconds();
  vistrell::test::run_loop_for(*machine, span_ms);
  const double cpu = cpu_seconds() - cpu0;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  out.core = cpu / wall;
  out.ticks = machine->shell().dispatched_messages() - ticks0;
  out.frames = frontend ? frontend->presented_frames() - frames0 : 0;
  return true;
}

} // namespace

int main(int argc, char** argv) {
  const uint64_t seconds = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10;
  if (seconds == 0 || seconds > 3600) {
    std::fprintf(stderr, "usage: bench_window [SECONDS [on|off]]\n");
    return 2;
  }
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  }
  const std::string only = argc > 2 ? argv[2] : "";
  Share paced, unpaced;
  if (only != "off" && !measure(true, seconds * 1000, paced)) return 1;
  if (only != "on" && !measure(false, seconds * 1000, unpaced)) return 1;
  std::printf("paused movie, %llu s each\n", static_cast<unsigned long long>(seconds));
  const auto line = [](const char* name, const Share& s) {
    std::printf("  pacing %-4s: %6.2f%% of a core, %llu messages, %llu frames\n", name,
                100 * s.core, static_cast<unsigned long long>(s.ticks),
                static_cast<unsigned long long>(s.frames));
  };
  line("on", paced);
  line("off", unpaced);
  std::printf("  off / on   : %.0fx\n", paced.core > 0 ? unpaced.core / paced.core : 0.0);
  std::printf("  goal       : under 1%% paused: %s\n", paced.core < 0.01 ? "met" : "NOT met");
  return 0;
}
