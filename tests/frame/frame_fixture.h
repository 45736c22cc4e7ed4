// An emulated handheld for the frame's and the paint's tests: drive D:
// mapped to a fresh temporary folder, helpers that write movie lists,
// scripts and MGB pictures into it, and helpers that read the trace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/platform.h"
#include "frame/main.h"
#include "host/machine/machine.h"
#include "host/platform/handheld_platform.h"
#include "host/services/shell_calls.h"
#include "shell/shell.h"
#include "state/state.h"
#include "tests/support/program_loop.h"
#include "tests/support/temp_drives.h"
#include "tests/support/trace_counts.h"

namespace frame_test {

namespace fs = std::filesystem;
using vistrell::host::InputEvent;
using vistrell::host::Machine;
using vistrell::host::MachineOptions;
using vistrell::host::TraceRecord;

// The registered-software folder (memory file), as a host name and as cp932.
using vistrell::test::software_folder;
inline const std::string software_dos = "\x93\x6F\x98\x5E\xBF\xCC\xC4";

// The list's DOS folder and the program's own path (version 1.2).
inline const std::string list_dos = "D:\\DATA\\VISTRELL\\";
inline const std::string program_path = "D:\\VISTR12.EXE";

// A key event at t_ms.
inline InputEvent key_at(uint64_t t_ms, uint16_t key, bool shift = false, bool ctrl = false) {
  InputEvent e;
  e.t_ms = t_ms;
  e.kind = InputEvent::Key;
  e.key = key;
  e.shift = shift;
  e.ctrl = ctrl;
  return e;
}
inline InputEvent back_at(uint64_t t_ms) {
  InputEvent e;
  e.t_ms = t_ms;
  e.kind = InputEvent::Back;
  return e;
}

struct ServiceOverrides {
  vistrell::host::Shell* shell = nullptr;
  std::map<uint16_t, int32_t> results; // service -> forced result
};
inline int32_t overriding_gate(void* context, uint32_t call_word, const shell_arg* args,
                               int16_t count) {
  auto* o = static_cast<ServiceOverrides*>(context);
  const auto it = o->results.find(call_word_service(call_word));
  if (it != o->results.end()) return it->second;
  return vistrell::host::Shell::gate(o->shell, call_word, args, count);
}

class FrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    reset_program_state();
    fs::create_directories(host_path("DATA/VISTRELL"));
    fs::create_directories(host_path(software_folder));
    options_.drives['D'] = drives_.drive('d');
    options_.text = false;
  }

  void TearDown() override {
    if (script_file != nullptr) file_close(script_file);
    script_file = nullptr;
    machine_.reset();
  }

  // Builds the machine from options_ (drives, events, until, heap ...).
  Machine& make_machine() {
    std::string error;
    machine_ = Machine::create(std::move(options_), &error);
    EXPECT_NE(machine_, nullptr) << error;
    return *machine_;
  }

  // Runs the whole program on the machine; its exit value.
  int run_program() {
    if (machine_ == nullptr) make_machine();
    return machine_->run(vistrell_main, {program_path});
  }

  fs::path host_path(const std::string& relative) { return drives_.path('d', relative); }

  void write(const std::string& relative, const std::string& bytes) {
    drives_.write('d', relative, bytes);
  }
  std::string read(const std::string& relative) { return drives_.read('d', relative); }
  bool exists(const std::string& relative) { return fs::exists(host_path(relative)); }

  // A text file with CR LF line ends.
  void write_lines(const std::string& relative, const std::vector<std::string>& lines) {
    drives_.write_lines('d', relative, lines);
  }
  // The movie list D:\DATA\VISTRELL\VISTRELL.TXT with these script paths.
  void write_list(const std::vector<std::string>& entries) {
    write_lines("DATA/VISTRELL/VISTRELL.TXT", entries);
  }
  // A script in the list's folder; its DOS path.
  std::string write_script(const std::string& name, const std::vector<std::string>& lines) {
    write_lines("DATA/VISTRELL/" + name, lines);
    return list_dos + name;
  }
  // The memory file with that version and slot (the title screen is not
  // shown when the version is the program's, 12).
  void write_memory(int version_number, int slot) {
    drives_.write_memory('d', version_number, slot);
  }
  std::string memory_file() { return drives_.read_memory('d'); }

  // A raw MGB picture of width x height in one grey level.
  void write_mgb(const std::string& relative, uint32_t width, uint32_t height, uint8_t level) {
    write(relative, vistrell::test::one_level_mgb(width, height, level));
  }

  vistrell::host::Trace& trace() { return machine_->trace(); }

  // From now on the service answers `result` without reaching the shell
  // (and without a trace record): a way to make the shell refuse.
  void override_service(uint16_t service, int32_t result) {
    overrides_.shell = &machine_->shell();
    overrides_.results[service] = result;
    vistrell::host::install_shell_calls(&overriding_gate, &overrides_);
  }

  // The window procedure's test window, made with the program's callback.
  uint16_t make_program_window() {
    main_window = vistrell::test::create_test_window(*machine_, window_callback);
    EXPECT_NE(main_window, 0);
    return main_window;
  }

  // Services of the trace, in order, keeping only those in `keep`.
  std::vector<uint16_t> services_among(const std::vector<uint16_t>& keep, size_t from = 0) {
    std::vector<uint16_t> out;
    const auto& records = trace().records();
    for (size_t i = from; i < records.size(); ++i)
      for (uint16_t s : keep)
        if (records[i].service == s) out.push_back(s);
    return out;
  }
  // Index of the first record of a service at or after `from`; records().size() when none.
  size_t first_of(uint16_t service, size_t from = 0) {
    const auto& records = trace().records();
    for (size_t i = from; i < records.size(); ++i)
      if (records[i].service == service) return i;
    return records.size();
  }
  // Repaints queued (service 3 with message 15).
  size_t repaints() { return vistrell::test::repaints_in(trace()); }
  // Error tones sounded.
  size_t error_tones() {
    size_t n = 0;
    for (const auto& r : trace().calls(157))
      if (r.number(0) == 1400 && r.number(1) == 2) ++n;
    return n;
  }

  // Made first so that it goes last, after the machine.
  vistrell::test::TempDrives drives_{"vistrell_frame"};
  fs::path root_ = drives_.root();
  ServiceOverrides overrides_;
  MachineOptions options_;
  std::unique_ptr<Machine> machine_;
};

} // namespace frame_test
