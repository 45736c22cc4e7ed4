/*
 * Sets up the process-wide program state, a machine on temporary drive folders, a window and the
 * image store, then lets one input after another run on them. Callers reach it through get(), put
 * files on the drives with the write functions and call settle() between inputs. Setup and write
 * failures end the process, so callers never see a half-built machine.
 */
#include "fuzz/entries/machine.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "device/platform.h"
#include "host/machine/machine.h"
#include "images/image_store.h"
#include "shell/shell.h"
#include "state/state.h"
#include "tests/support/program_loop.h"

namespace vistrell::fuzz {

namespace fs = std::filesystem;

namespace {

// Aborting runs no destructors, so a temporary folder already made stays on the host.
[[noreturn]] void give_up(const std::string& why) {
  std::fprintf(stderr, "fuzz machine: %s\n", why.c_str());
  std::abort();
}

} // namespace

// Returns the holder by reference so that get() can fill it and release() empty it; as a static it
// also destroys a remaining machine at normal exit.
std::unique_ptr<FuzzMachine>& FuzzMachine::instance() {
  static std::unique_ptr<FuzzMachine> the_machine;
  return the_machine;
}

FuzzMachine& FuzzMachine::get() {
  std::unique_ptr<FuzzMachine>& m = instance();
  if (!m) m.reset(new FuzzMachine());
  return *m;
}

void FuzzMachine::release() { instance().reset(); }

FuzzMachine::FuzzMachine() {
  // mkdtemp replaces the six X's in place, so afterwards pattern holds the real folder name.
  std::string pattern = (fs::temp_directory_path() / "vistrell-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) give_up("no temporary folder");
  base_ = pattern;
  // drive() builds on base_, which must be set by now.
  folder_ = drive('C');

  reset_program_state();
  host::MachineOptions options;
  for (const char letter : {'A', 'C', 'D'}) {
    std::error_code ec;
    fs::create_directories(drive(letter), ec);
    if (ec) give_up("cannot make the folder of drive " + std::string(1, letter));
    options.drives[letter] = drive(letter);
  }
  options.text = false;
  options.builtin_library = false;
  options.trace_in_memory = false;
  options.limit_ms = std::nullopt; // millions of inputs add up on the clock
  std::string error;
  machine_ = host::Machine::create(std::move(options), &error);
  if (!machine_) give_up(error);
  window_ = vistrell::test::create_test_window(*machine_);
  if (window_ == 0) give_up("no test window");
  if (reserve_image_store() != 0) give_up("no image store");
}

// Undoes the constructor in reverse: the script file and image store go while the machine still
// exists, the folders last.
FuzzMachine::~FuzzMachine() {
  if (script_file != nullptr) {
    file_close(script_file);
    script_file = nullptr;
  }
  release_image_store();
  machine_.reset();
  std::error_code ec;
  fs::remove_all(base_, ec);
}

void FuzzMachine::write(const std::string& name, const uint8_t* data, std::size_t size) {
  write_on('C', name, data, size);
}

void FuzzMachine::write(const std::string& name, const std::string& bytes) {
  write_on('C', name, bytes);
}

void FuzzMachine::write_on(char letter, const std::string& relative, const uint8_t* data,
                           std::size_t size) {
  const fs::path file = drive(letter) / fs::path(relative);
  std::error_code ec;
  // An error here needs no check: the open below then fails, and give_up reports it even when size
  // is 0.
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (size > 0) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) give_up("cannot write " + relative);
}

void FuzzMachine::write_on(char letter, const std::string& relative, const std::string& bytes) {
  write_on(letter, relative, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void FuzzMachine::settle() {
  // Stopped before the loop below, so the timer cannot add messages while the queue drains.
  if (timer_armed != 0 && main_window != 0) shell_kill_timer(main_window, 1);
  timer_armed = 0;
  // The test window passes everything to default handling. Each message
  // costs 1 ms of the virtual clock and an empty queue jumps to the end,
  // so a second delivers what one input can post (48 lines, a few each).
  vistrell::test::run_loop_for(*machine_, 1000);
}

} // namespace vistrell::fuzz
