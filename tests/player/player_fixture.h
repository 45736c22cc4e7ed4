// A small emulated handheld for the player's tests: drives A: and D: mapped
// to fresh temporary folders, a test window for the shell calls, the image
// store reserved, and helpers that write fixture files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/platform.h"
#include "host/machine/machine.h"
#include "host/platform/handheld_platform.h"
#include "images/image_store.h"
#include "state/state.h"
#include "tests/support/program_loop.h"
#include "tests/support/temp_drives.h"
#include "tests/support/trace_counts.h"

namespace player_test {

namespace fs = std::filesystem;

// The device's folders as host (UTF-8) names: the inbox and the
// registered-software folder.
inline const std::string inbox_folder = "\xE5\x8F\x97\xE4\xBF\xA1"
                                        "BOX";
using vistrell::test::software_folder;
// The same folders as code page 932 bytes, for DOS paths.
inline const std::string inbox_dos = "\x8E\xF3\x90\x4D"
                                     "BOX";
inline const std::string software_dos = "\x93\x6F\x98\x5E\xBF\xCC\xC4";

class PlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    reset_program_state();
    fs::create_directories(drives_.drive('a'));
    fs::create_directories(drives_.drive('d'));
    vistrell::host::MachineOptions options;
    options.drives['A'] = drives_.drive('a');
    options.drives['D'] = drives_.drive('d');
    options.text = false;
    std::string error;
    machine_ = vistrell::host::Machine::create(std::move(options), &error);
    ASSERT_NE(machine_, nullptr) << error;
    main_window = vistrell::test::create_test_window(*machine_);
    ASSERT_NE(main_window, 0);
    ASSERT_EQ(reserve_image_store(), 0);
    trace().clear();
  }

  void TearDown() override {
    if (script_file != nullptr) file_close(script_file);
    script_file = nullptr;
    release_image_store();
    machine_.reset();
    reset_program_state();
  }

  vistrell::host::Trace& trace() { return machine_->trace(); }

  // Writes bytes as they are to drive `drive` ('a' or 'd'), folders made.
  void write(char drive, const std::string& relative, const std::string& bytes) {
    drives_.write(drive, relative, bytes);
  }

  std::string read(char drive, const std::string& relative) {
    return drives_.read(drive, relative);
  }

  // Writes a text file: each line ends in CR LF.
  void write_lines(char drive, const std::string& relative, const std::vector<std::string>& lines) {
    drives_.write_lines(drive, relative, lines);
  }

  // A raw MGB picture of width x height in one grey level (level x 0x55).
  void write_mgb(char drive, const std::string& relative, uint32_t width, uint32_t height,
                 uint8_t level = 3) {
    write(drive, relative, vistrell::test::one_level_mgb(width, height, level));
  }

  // Opens the script as the player's slot would have it: script_path and
  // script_dir_end set, the file open in text mode.
  dos_file* open_script(const std::string& dos_path) {
    std::snprintf(script_path, sizeof script_path, "%s", dos_path.c_str());
    script_dir_end = static_cast<int16_t>(dos_path.find_last_of("\\:"));
    script_file = file_open(dos_path.c_str(), "r");
    EXPECT_NE(script_file, nullptr) << dos_path;
    return script_file;
  }

  // Tones (pitch, length) the shell was asked for.
  std::vector<std::pair<int64_t, int64_t>> tones() {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const auto& r : trace().calls(157))
      out.emplace_back(r.number(0), r.number(1));
    return out;
  }
  // Times of the timer starts (service 32) with the player's identifier.
  std::vector<int64_t> timer_starts() {
    std::vector<int64_t> out;
    for (const auto& r : trace().calls(32)) {
      EXPECT_EQ(r.number(0), main_window);
      EXPECT_EQ(r.number(1), 1);
      out.push_back(r.number(2));
    }
    return out;
  }
  // Repaints queued (service 3 with message 15).
  size_t repaints() { return vistrell::test::repaints_in(trace()); }

  // Made first so that it goes last, after the machine.
  vistrell::test::TempDrives drives_{"vistrell_player"};
  fs::path root_ = drives_.root();
  std::unique_ptr<vistrell::host::Machine> machine_;
};

} // namespace player_test
