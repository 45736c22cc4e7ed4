// The movie list and the memory file through the program's own readers:
// any bytes as the memory file D:\登録ｿﾌﾄ\VISTRELL.TMP beside a list of
// three scripts, and any bytes as the list itself.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "fuzz/entries/entries.h"
#include "fuzz/entries/machine.h"
#include "host/machine/machine.h"
#include "host/platform/handheld_platform.h"
#include "player/movie_list.h"
#include "state/state.h"

namespace vistrell::fuzz {

namespace {

namespace fs = std::filesystem;

const std::string software_folder = "登録ｿﾌﾄ"; // host name of D:\登録ｿﾌﾄ
const std::string memory_file = software_folder + "/VISTRELL.TMP";
const std::string list_file = "DATA/VISTRELL/VISTRELL.TXT";
const char* const scripts[3] = {"D:\\M\\S0.TXT", "D:\\M\\S1.TXT", "D:\\S2.TXT"};

// The scripts the list names, once per machine.
void write_scripts(FuzzMachine& m) {
  std::error_code ec;
  if (fs::exists(m.drive('D') / "S2.TXT", ec)) return;
  m.write_on('D', "M/S0.TXT", "-k\r\n");
  m.write_on('D', "M/S1.TXT", "-k\r\n");
  m.write_on('A', "DATA/VISTRELL/ZEMRA.TXT", "A:\\Z0.TXT\r\nD:\\S2.TXT\r\n");
  fs::create_directories(m.drive('D') / software_folder, ec);
  m.write_on('D', "S2.TXT", "-k\r\n");
}

std::string read_host(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool terminated(const char* buffer, std::size_t size) {
  return std::memchr(buffer, '\0', size) != nullptr;
}

// Starts the program's list as from argv[0] = program.
void start(const char* program) {
  reset_program_state();
  std::string copy(program);
  char* argv[] = {copy.data(), nullptr};
  open_movie_list(argv);
}

// What every start and every entry read must leave: terminated paths, the
// script's folder inside its path, no file left open.
int check_paths(FuzzMachine& m) {
  if (!terminated(script_path, sizeof script_path) || !terminated(aux_path, sizeof aux_path) ||
      !terminated(list_path, sizeof list_path))
    return 20;
  if (script_dir_end < -1 ||
      (script_dir_end > 0 && script_dir_end >= static_cast<int16_t>(std::strlen(script_path))))
    return 21;
  if (m.machine().platform().files().open_files() != 0) return 22;
  return 0;
}

} // namespace

int memory_entry(const uint8_t* data, std::size_t size) {
  FuzzMachine& m = FuzzMachine::get();
  write_scripts(m);
  m.write_on('D', list_file,
             std::string(scripts[0]) + "\r\n" + scripts[1] + "\r\n" + scripts[2] + "\r\n");
  m.write_on('D', memory_file, data, size);

  start("D:\\VISTR12.EXE");
  if (const int bad = check_paths(m); bad != 0) return bad;
  if (slot_index < 0 || slot_index > 2) return 1;
  if (std::strcmp(script_path, scripts[slot_index]) != 0) return 2;
  if (title_pending != 0 && title_pending != 1) return 3;

  // Written back whole: the version, then the slot, and nothing left over.
  write_memory_file();
  const std::string expected = "12\r\n" + std::to_string(slot_index) + "\r\n";
  if (read_host(m.drive('D') / memory_file) != expected) return 4;
  std::error_code ec;
  if (fs::exists(m.drive('D') / software_folder / "VISTRELL.TM$", ec)) return 5;
  if (m.machine().platform().files().open_files() != 0) return 6;
  return 0;
}

int list_entry(const uint8_t* data, std::size_t size) {
  static const char* const programs[4] = {"D:\\VISTR12.EXE", "A:\\VISTR07.EXE", "D:\\ZEMRA1.EXE",
                                          "VISTRELL"};
  FuzzMachine& m = FuzzMachine::get();
  write_scripts(m);
  if (size == 0) return 0;
  // Byte 0: the program's path (bits 0-1) and the remembered slot (bits 2-7).
  const uint8_t choice = data[0];
  m.write_on('D', list_file, data + 1, size - 1);
  m.write_on('A', "DATA/VISTRELL/VISTRELL.TXT", data + 1, size - 1);
  m.write_on('D', memory_file, "0\r\n" + std::to_string(choice >> 2) + "\r\n");

  start(programs[choice & 3]);
  if (const int bad = check_paths(m); bad != 0) return bad;
  for (const int16_t n : {int16_t{0}, int16_t{1}, int16_t{5}, int16_t{-1}, int16_t{300}}) {
    read_list_entry(n);
    if (const int bad = check_paths(m); bad != 0) return bad;
    // A script that opened has no name left in aux_path; one that did not keeps it.
    if (aux_path[0] != '\0' && std::strcmp(aux_path, script_path) != 0) return 30;
  }
  write_memory_file();
  if (m.machine().platform().files().open_files() != 0) return 31;
  return 0;
}

} // namespace vistrell::fuzz
