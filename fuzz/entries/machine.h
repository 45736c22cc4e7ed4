// One emulated handheld per process for the entries that need the
// program's platform: drives A:, C: and D: on fresh temporary folders, a
// test window and the image store reserved. Built on first use, taken down
// at exit or by release() (an entry that builds a machine of its own).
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
  // The process's machine, built on the first call after start or release.
  static FuzzMachine& get();
  // Takes the process's machine down (its folders go with it), so that
  // another machine can be installed; the next get() builds a fresh one.
  static void release();

  host::Machine& machine() { return *machine_; }
  // The host folder of drive C:.
  const std::filesystem::path& folder() const { return folder_; }
  // The host folder of a mapped drive: 'A', 'C' or 'D'.
  std::filesystem::path drive(char letter) const { return base_ / std::string(1, letter); }
  // The window the player's timers and messages go to.
  uint16_t window() const { return window_; }

  // Writes bytes as C:\NAME (NAME a plain host file name).
  void write(const std::string& name, const uint8_t* data, std::size_t size);
  void write(const std::string& name, const std::string& bytes);
  // Writes bytes at a host path below a drive's folder ("DATA/X.TXT"),
  // making the folders on the way.
  void write_on(char letter, const std::string& relative, const uint8_t* data, std::size_t size);
  void write_on(char letter, const std::string& relative, const std::string& bytes);

  // Stops the player's timer and delivers whatever the last input queued,
  // so that one input leaves nothing behind for the next.
  void settle();

  ~FuzzMachine();
  FuzzMachine(const FuzzMachine&) = delete;
  FuzzMachine& operator=(const FuzzMachine&) = delete;

private:
  FuzzMachine();
  static std::unique_ptr<FuzzMachine>& instance();

  std::filesystem::path base_;   // holds one folder a drive letter
  std::filesystem::path folder_; // drive C:
  std::unique_ptr<host::Machine> machine_;
  uint16_t window_ = 0;
};

} // namespace vistrell::fuzz
