// A window and message loop made through the program's own gate, for tests
// and benchmarks that drive the emulated shell as the program does: the
// calls go through shell/ and so appear in the trace.
#pragma once

#include <cstdint>

#include "device/messages.h"
#include "host/machine/machine.h"
#include "shell/shell.h"

namespace vistrell::test {

inline constexpr char test_class_name[] = "VSHTEST";

// Passes everything to default handling and ends the loop on destroy.
inline int32_t trivial_procedure(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam,
                                 int32_t, int32_t) {
  if (message == MSG_DESTROY) {
    shell_post_quit();
    return 0;
  }
  return shell_default_procedure(window, message, wparam, lparam);
}

// Registers the test class (again, if a window of it went) and creates the
// window with `proc` as its procedure (trivial_procedure when nullptr).
// Returns the window, 0 when that failed.
inline uint16_t create_test_window(host::Machine& machine, shell_window_callback proc = nullptr) {
  if (machine.shell().window_alive()) return 0;
  if (machine.shell().class_registered(test_class_name))
    shell_unregister_class(test_class_name, shell_get_instance());
  const uint16_t instance = shell_get_instance();
  const window_class_record record{proc != nullptr ? proc : &trivial_procedure, instance, 0, 0,
                                   test_class_name};
  if (shell_register_class(&record) == 0) return 0;
  return shell_create_window(instance, test_class_name, 0, 0, 0, 0);
}

// The program's message loop (get, 144, 142, dispatch) until get_message
// returns 0 (or the headless safety net ends it).
inline void run_loop(host::Machine&) {
  uint8_t record[MESSAGE_RECORD_BYTES] = {};
  while (shell_get_message(record, 0) != 0) {
    if (shell_filter_message_144(record) != 0) continue;
    if (shell_filter_message_142(record) != 0) continue;
    shell_dispatch_message(record);
  }
}

// The same for up to span_ms on the clock. True when the loop ended by
// itself (get_message returned 0), false when time ran out.
inline bool run_loop_for(host::Machine& machine, uint64_t span_ms) {
  host::Shell& shell = machine.shell();
  const uint64_t hook =
      shell.at_time(shell.now_ms() + span_ms, [&shell] { shell.request_loop_end(); });
  run_loop(machine);
  shell.cancel_at_time(hook);
  return shell.loop_ended();
}

// create_test_window, then run_loop_for. Returns the window (0 when it
// could not be made).
inline uint16_t run_window(host::Machine& machine, shell_window_callback proc, uint64_t span_ms) {
  const uint16_t window = create_test_window(machine, proc);
  if (window != 0) run_loop_for(machine, span_ms);
  return window;
}

} // namespace vistrell::test
