// A movie on drive D: in a temp folder for the checker's tests: the list
// D:\DATA\VISTRELL\VISTRELL.TXT naming D:\DATA\VISTRELL\M\M.TXT, the
// memory file's folder, and helpers for scripts and pictures in M\.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "checker/movie_check.h"
#include "tests/support/temp_drives.h"

namespace checker_test {

inline const std::string movie_dir = "DATA/VISTRELL/M/";
inline const std::string script_dos = "D:\\DATA\\VISTRELL\\M\\M.TXT";

class Movie {
public:
  explicit Movie(bool memory_folder = true) {
    drives_.write_lines('D', "DATA/VISTRELL/VISTRELL.TXT", {script_dos});
    if (memory_folder)
      std::filesystem::create_directories(drives_.drive('D') / vistrell::test::software_folder);
  }
  // M\NAME with the bytes as they are.
  void file(const std::string& name, const std::string& bytes) {
    drives_.write('D', movie_dir + name, bytes);
  }
  // M\NAME as a text file of device lines (CR LF).
  void lines(const std::string& name, const std::vector<std::string>& lines) {
    drives_.write_lines('D', movie_dir + name, lines);
  }
  void script(const std::vector<std::string>& lines) { this->lines("M.TXT", lines); }
  void list(const std::vector<std::string>& lines) {
    drives_.write_lines('D', "DATA/VISTRELL/VISTRELL.TXT", lines);
  }
  // A raw MGB of one level.
  void picture(const std::string& name, uint32_t width = 640, uint32_t height = 240) {
    file(name, vistrell::test::one_level_mgb(width, height, 2));
  }
  std::filesystem::path drive() const { return drives_.drive('D'); }
  std::filesystem::path root() const { return drives_.root(); }

  std::vector<vistrell::checker::Finding> check() const {
    vistrell::checker::CheckRequest request;
    request.drives.emplace_back('D', drive());
    std::string error;
    const auto findings = vistrell::checker::check_movie(request, &error);
    EXPECT_TRUE(findings.has_value()) << error;
    return findings.value_or(std::vector<vistrell::checker::Finding>{});
  }

private:
  vistrell::test::TempDrives drives_{"vistrell_checker"};
};

// Findings that are problems (warnings and errors).
inline std::vector<vistrell::checker::Finding>
problems(const std::vector<vistrell::checker::Finding>& all) {
  std::vector<vistrell::checker::Finding> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), vistrell::checker::is_problem);
  return out;
}

inline std::string listing(const std::vector<vistrell::checker::Finding>& all) {
  std::string s;
  for (const auto& f : all)
    s += vistrell::checker::format_text(f) + "\n";
  return s;
}

} // namespace checker_test
