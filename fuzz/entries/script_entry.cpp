// Scripts of any content through the script player, line by line, with a
// picture, a hotspot file and a second script on the same drive.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "device/platform.h"
#include "fuzz/entries/entries.h"
#include "fuzz/entries/machine.h"
#include "images/image_store.h"
#include "player/script.h"
#include "state/state.h"

namespace vistrell::fuzz {

namespace {

// Lines run per input: enough to pass the end of a short script and rewind.
constexpr int lines_per_input = 48;

// A raw MGB picture: coding 0, width, height, then level-3 rows.
std::string small_mgb(uint32_t width, uint32_t height) {
  std::string bytes;
  for (const uint32_t field : {uint32_t{0}, width, height}) {
    for (int b = 0; b < 4; ++b)
      bytes.push_back(static_cast<char>((field >> (8 * b)) & 0xFF));
  }
  bytes.append(static_cast<std::size_t>((width + 3) / 4) * height, '\xFF');
  return bytes;
}

// The drive's fixed files, once per machine.
void write_drive(FuzzMachine& m) {
  std::error_code ec;
  if (std::filesystem::exists(m.folder() / "T.TXT", ec)) return;
  m.write("P.MGB", small_mgb(24, 10));
  m.write("WIDE.MGB", small_mgb(1300, 3));
  // Hotspots lead to the other script, to the input itself and to a
  // hotspot file that chooses itself again.
  m.write("H.TXT", "10,10 T.TXT\r\n330,130 S.TXT\r\n-5,7 LOOP.TXT\r\n");
  m.write("LOOP.TXT", "-h LOOPHS.TXT\r\n");
  m.write("LOOPHS.TXT", "0,0 LOOP.TXT\r\n");
  m.write("T.TXT", "P.MGB x=4 y:-3 h=40\r\n-x x:4,3 y2,2 1\r\n-b 440,2\r\n");
}

} // namespace

int script_entry(const uint8_t* data, std::size_t size) {
  FuzzMachine& m = FuzzMachine::get();
  write_drive(m);
  m.write("S.TXT", data, size);

  reset_program_state();
  main_window = m.window();
  std::snprintf(script_path, sizeof script_path, "%s", "C:\\S.TXT");
  script_dir_end = 2;
  script_file = file_open(script_path, "r");
  if (script_file == nullptr) return 1;

  int bad = 0;
  for (int i = 0; i < lines_per_input && bad == 0; ++i) {
    const int16_t result = run_script_line(script_file);
    if (result != 0 && result != -2 && result != -3) bad = 2;
    // The picture the player shows never claims more than the store holds.
    if (image_width > MAX_STORED_WIDTH) bad = 3;
    if (std::memchr(aux_path, '\0', sizeof aux_path) == nullptr) bad = 4;
    if (std::memchr(script_path, '\0', sizeof script_path) == nullptr) bad = 5;
  }
  file_close(script_file);
  script_file = nullptr;
  m.settle();
  return bad;
}

} // namespace vistrell::fuzz
