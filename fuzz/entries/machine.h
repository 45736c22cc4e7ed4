// One emulated handheld per process for the entries that need the
// program's platform: drive C: on a fresh temporary folder, a test window
// and the image store reserved. Built on first use, taken down at exit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vistrell::host {
class Machine;
}

namespace vistrell::fuzz {

class FuzzMachine {
 public:
  // The process's machine, built on the first call.
  static FuzzMachine& get();

  host::Machine& machine() { return *machine_; }
  // The host folder of drive C:.
  const std::filesystem::path& folder() const { return folder_; }
  // The window the player's timers and messages go to.
  uint16_t window() const { return window_; }

  // Writes bytes as C:\NAME (NAME a plain host file name).
  void write(const std::string& name, const uint8_t* data, std::size_t size);
  void write(const std::string& name, const std::string& bytes);

  // Stops the player's timer and delivers whatever the last input queued,
  // so that one input leaves nothing behind for the next.
  void settle();

  ~FuzzMachine();
  FuzzMachine(const FuzzMachine&) = delete;
  FuzzMachine& operator=(const FuzzMachine&) = delete;

 private:
  FuzzMachine();

  std::filesystem::path folder_;
  std::unique_ptr<host::Machine> machine_;
  uint16_t window_ = 0;
};

}  // namespace vistrell::fuzz
