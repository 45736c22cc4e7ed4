// A small window of the tests' own, with a log of what reached it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/arith.h"
#include "host/machine/machine.h"
#include "tests/support/program_loop.h"

namespace vistrell::host::testing {

struct Seen {
  uint64_t t_ms;
  uint16_t window;
  uint16_t message;
  uint16_t wparam;
  int32_t lparam;
};

// What the test window does besides logging; return nullopt to get the
// default behaviour (destroy on close, post_quit on destroy, else 0).
using Reaction = std::function<std::optional<int32_t>(const Seen&)>;

struct TestWindow {
  static inline Machine* machine = nullptr;
  static inline std::vector<Seen> seen;
  static inline Reaction reaction;

  static int32_t procedure(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam,
                           int32_t, int32_t) {
    const Seen s{machine ? machine->shell().now_ms() : 0, window, message, wparam, lparam};
    seen.push_back(s);
    if (reaction)
      if (auto r = reaction(s)) return *r;
    if (message == 16) {
      shell_destroy_window(window);
      return 0;
    }
    if (message == 2) {
      shell_post_quit();
      return 0;
    }
    return 0;
  }

  static std::vector<Seen> of(uint16_t message) {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.message == message) out.push_back(s);
    return out;
  }
};

// A fresh machine, drawing text or not, with the test window's log cleared.
inline std::unique_ptr<Machine> make_machine_drawing_text(MachineOptions options, bool text) {
  options.text = text;
  std::string error;
  auto m = Machine::create(std::move(options), &error);
  TestWindow::machine = m.get();
  TestWindow::seen.clear();
  TestWindow::reaction = nullptr;
  return m;
}

// Tests that need text ask for it themselves.
inline std::unique_ptr<Machine> make_machine(MachineOptions options = {}) {
  return make_machine_drawing_text(std::move(options), false);
}

inline std::unique_ptr<Machine> make_machine_with_text(MachineOptions options = {}) {
  return make_machine_drawing_text(std::move(options), true);
}

} // namespace vistrell::host::testing
