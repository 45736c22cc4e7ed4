// The whole emulated handheld for the command line and for tests: the
// platform (drives, far heap, screen memory), the shell and its frontend,
// installed behind the program's seams for the Machine's lifetime.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "device/records.h"
#include "host/frontend/frontend.h"
#include "host/frontend/input.h"
#include "host/headless/headless_frontend.h"
#include "host/services/services.h"
#include "host/services/trace.h"

namespace vistrell::host {

class Platform;
class PlatformScope;
class TextRenderer;

// The program's entry function (vistrell_main of frame/main.h).
using EntryFunction = int16_t (*)(int16_t argc, char** argv);

struct MachineOptions {
  std::map<char, std::filesystem::path> drives; // letter (either case) -> folder
  std::optional<uint64_t> far_heap;             // budget in bytes
  std::optional<int> battery;                   // 0-3, 4 mains; else the host's
  bool trace_in_memory = true;
  bool keep_tones = true;               // see ShellEnvironment
  std::ostream* trace_stream = nullptr; // JSON lines (--trace)
  // Headless run (used when no frontend is given).
  std::vector<InputEvent> events;
  std::optional<uint64_t> until_ms;
  std::optional<uint64_t> limit_ms = 3'600'000;                             // see HeadlessOptions
  std::function<void(uint64_t now_ms, const uint8_t* screen)> watch_screen; // see HeadlessOptions
  bool pace_still_chains = false;                                           // see HeadlessOptions
  // Another frontend (the desktop window); nullptr: headless.
  std::unique_ptr<Frontend> frontend;
  // Draw text with the installed Japanese font (off: text is only traced).
  bool text = true;
  // Map I: to the built-in library folder unless `drives` maps I:.
  bool builtin_library = true;
  int16_t initial_device_level = 1;
};

class Machine {
public:
  // Builds and installs the machine. nullptr with one clear line in *error
  // when a drive cannot be mapped or another machine is installed.
  static std::unique_ptr<Machine> create(MachineOptions options, std::string* error);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Platform& platform();
  Shell& shell() { return *shell_; }
  Trace& trace() { return trace_; }
  Frontend& frontend() { return *frontend_; }
  HeadlessFrontend* headless() { return headless_; } // nullptr with another frontend
  uint8_t* screen();
  // Why text is not drawn ("" when the font loaded, is not needed yet or
  // text is off).
  std::string text_problem() const;

  // Failure injection: the next n timer starts (service 32) fail.
  void fail_next_timer_starts(int n) { shell_->fail_next_timer_starts(n); }

  // Calls fn when the clock reaches t (snapshots).
  void at_time(uint64_t t_ms, std::function<void()> fn) { shell_->at_time(t_ms, std::move(fn)); }

  // Runs the entry function with that argument vector; its exit value.
  int run(EntryFunction entry, std::vector<std::string> argv);

private:
  Machine() = default;

  std::unique_ptr<Platform> platform_;
  std::unique_ptr<PlatformScope> platform_scope_;
  std::unique_ptr<TextRenderer> text_;
  std::string text_problem_;
  Trace trace_;
  std::unique_ptr<Frontend> frontend_;
  HeadlessFrontend* headless_ = nullptr;
  std::unique_ptr<Shell> shell_;
};

} // namespace vistrell::host
