// Runs the built vistrell executable headless on drives made in a temp
// folder, and reads back its snapshots, trace and memory file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_drives.h"

namespace vistrell::test {

struct TextOut {
  uint64_t t_ms;
  int x, y;
  std::string text; // UTF-8
};

struct ServiceCall {
  uint64_t t_ms;
  int service;
  std::string line; // the whole JSON line
};

struct RunResult {
  int status = -1;
  std::string err;                 // standard error
  std::vector<uint8_t> end_screen; // 61440 bytes, empty when none
  std::vector<ServiceCall> calls;
  std::vector<TextOut> texts;
  std::map<std::string, std::vector<uint8_t>> snapshots; // name -> bytes
};

// A temp folder with drives A: and D: (D: has its 登録ｿﾌﾄ folder).
class Drives {
public:
  Drives();

  std::filesystem::path root() const { return temp_.root(); }
  // A file on drive L: at a UTF-8 path with "/" separators.
  void file(char drive, const std::string& path, const std::vector<uint8_t>& bytes);
  // A device text file: UTF-8 lines stored as code page 932 with CR LF.
  void text(char drive, const std::string& path, const std::vector<std::string>& lines);
  // The memory file, so that the title screen is not pending (version 10).
  void memory(int version, int slot);
  std::string read_memory() const;
  std::filesystem::path drive(char letter) const { return temp_.drive(letter); }

  // Runs vistrell --headless with the drives, the events and the extra
  // arguments; snapshots named in `snapshots` as "T" -> "name" (.bin).
  RunResult run(const std::vector<std::string>& events, const std::vector<std::string>& args = {},
                const std::map<std::string, std::string>& snapshots = {}) const;

private:
  TempDrives temp_{"vistrell-e2e"};
  std::filesystem::path root_ = temp_.root();
};

// Runs vistrell with exactly these arguments (no drives added).
RunResult run_raw(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {});

// Level (0-3) of screen pixel (x, y).
int level_at(const std::vector<uint8_t>& screen, int x, int y);
uint64_t fnv1a64(const std::vector<uint8_t>& bytes);

} // namespace vistrell::test
