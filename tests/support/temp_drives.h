// Drives for tests: a fresh folder under the system's temp folder, one
// sub-folder a drive letter, and helpers that write the device's files
// into it. The folder goes with the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "host/common/cp932.h"

namespace vistrell::test {

// The registered-software folder, which holds the memory file, as a host
// (UTF-8) name.
inline const std::string software_folder = "登録ｿﾌﾄ";

class TempDrives {
public:
  // The folder is named `prefix`_PID_N, N counting the folders of this run.
  explicit TempDrives(const std::string& prefix) {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            (prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~TempDrives() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // The folder of drive `letter`, named by the letter as given.
  std::filesystem::path drive(char letter) const { return root_ / std::string(1, letter); }
  // A file on a drive, at a UTF-8 path with "/" separators.
  std::filesystem::path path(char letter, const std::string& relative) const {
    return drive(letter) / std::filesystem::path(relative);
  }

  // Writes the bytes as they are; missing folders are made.
  void write(char letter, const std::string& relative, std::string_view bytes) const {
    const auto full = path(letter, relative);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void write(char letter, const std::string& relative, const std::vector<uint8_t>& bytes) const {
    write(letter, relative,
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // The bytes of a file; empty when there is none.
  std::string read(char letter, const std::string& relative) const {
    std::ifstream in(path(letter, relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A text file of lines already in the device's bytes, each ending in CR LF.
  void write_lines(char letter, const std::string& relative,
                   const std::vector<std::string>& lines) const {
    std::string bytes;
    for (const auto& line : lines)
      bytes += line + "\r\n";
    write(letter, relative, bytes);
  }
  // A text file of UTF-8 lines, stored as code page 932 with CR LF; a line
  // without a code page 932 form throws.
  void write_text(char letter, const std::string& relative,
                  const std::vector<std::string>& lines) const {
    std::vector<std::string> device;
    for (const auto& line : lines) {
      const auto cp = host::utf8_to_cp932(line);
      if (!cp) throw std::runtime_error("no cp932 form: " + line);
      device.emplace_back(cp->begin(), cp->end());
    }
    write_lines(letter, relative, device);
  }

  // The memory file VISTRELL.TMP of the registered-software folder: the
  // version, then the slot.
  void write_memory(char letter, int version, int slot) const {
    write_lines(letter, memory_path(), {std::to_string(version), std::to_string(slot)});
  }
  std::string read_memory(char letter) const { return read(letter, memory_path()); }

private:
  static std::string memory_path() { return software_folder + "/VISTRELL.TMP"; }

  std::filesystem::path root_;
};

// A raw MGB picture of width x height in one grey level: every byte of
// the rows is level x 0x55.
inline std::string one_level_mgb(uint32_t width, uint32_t height, uint8_t level) {
  std::string bytes(12, '\0');
  const uint32_t fields[3] = {0, width, height};
  for (int f = 0; f < 3; ++f)
    for (int b = 0; b < 4; ++b)
      bytes[static_cast<size_t>(4 * f + b)] = static_cast<char>((fields[f] >> (8 * b)) & 0xFF);
  bytes.append(static_cast<size_t>((width + 3) / 4) * height, static_cast<char>(level * 0x55));
  return bytes;
}

} // namespace vistrell::test
