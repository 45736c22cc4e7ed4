// The whole program on a drive made from the input: a script, the keys
// pressed while it plays and a picture beside it, run headless on the
// virtual clock for a bounded time on a machine of its own.
//
// Layout of an input: byte 0 flags (bit 0: no memory file, so the title
// shows first); the script up to the first zero byte (at most 1 KiB); one
// byte K and K key bytes (at most 48: bits 0-3 the key, bits 4-7 the pause
// before it in steps of 50 ms); the rest is the picture, stored both as
// P.MGB and as P.BMP.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

#include "frame/main.h"
#include "fuzz/entries/entries.h"
#include "fuzz/entries/machine.h"
#include "fuzz/entries/temp_folder.h"
#include "host/frontend/input.h"
#include "host/machine/machine.h"
#include "host/platform/handheld_platform.h"
#include "state/state.h"

namespace vistrell::fuzz {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_script = 1024;
constexpr std::size_t max_keys = 48;
// Virtual time of one run at most; a run ends a second after the last key.
constexpr uint64_t max_run_ms = 8000;

const std::string software_folder = "登録ｿﾌﾄ"; // holds the memory file

// Keys a byte's low four bits choose; Back is the return from a hand-over.
struct KeyChoice {
  host::InputEvent::Kind kind;
  uint16_t key;
  bool shift;
};
const std::array<KeyChoice, 16> key_choices = {{
    {host::InputEvent::Key, KEY_ENTER, false},
    {host::InputEvent::Key, KEY_ESC, false},
    {host::InputEvent::Key, KEY_HOME, false},
    {host::InputEvent::Key, KEY_PAGE_UP, false},
    {host::InputEvent::Key, KEY_PAGE_DOWN, false},
    {host::InputEvent::Key, KEY_LEFT, false},
    {host::InputEvent::Key, KEY_RIGHT, false},
    {host::InputEvent::Key, KEY_UP, false},
    {host::InputEvent::Key, KEY_DOWN, false},
    {host::InputEvent::Key, KEY_RIGHT, true},
    {host::InputEvent::Key, KEY_F1, false},
    {host::InputEvent::Key, static_cast<uint16_t>(KEY_F1 + 1), false},
    {host::InputEvent::Key, static_cast<uint16_t>(KEY_F1 + 2), false},
    {host::InputEvent::Key, KEY_F10, false},
    {host::InputEvent::Key, KEY_TITLE, false},
    {host::InputEvent::Back, 0, false},
}};

// The process's drive folder for D:, emptied for each input.
class ProgramDrive {
public:
  const fs::path& folder() const { return base_; }
  void clear() const {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(base_, ec))
      fs::remove_all(e.path(), ec);
  }
  void write(const std::string& relative, const uint8_t* data, std::size_t size) const {
    const fs::path file = base_ / fs::path(relative);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  void write(const std::string& relative, const std::string& bytes) const {
    write(relative, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(base_ / fs::path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

private:
  TempFolder folder_{"vistrell-fuzz-program"};
  const fs::path& base_ = folder_.path();
};

// "12\r\nN\r\n" with N a slot of the two-entry list.
bool memory_file_sound(const std::string& bytes) {
  return bytes == "12\r\n0\r\n" || bytes == "12\r\n1\r\n";
}

} // namespace

int program_entry(const uint8_t* data, std::size_t size) {
  static const ProgramDrive drive;
  FuzzMachine::release(); // the program's machine is the one installed
  drive.clear();

  std::size_t at = 0;
  const uint8_t flags = size > 0 ? data[at++] : 0;
  const std::size_t script_end =
      std::min({size, at + max_script,
                static_cast<std::size_t>(std::find(data + at, data + size, 0) - data)});
  const std::string script(reinterpret_cast<const char*>(data + at), script_end - at);
  at = std::min(size, script_end + 1);

  host::MachineOptions options;
  uint64_t t = 0;
  const std::size_t key_count = at < size ? std::min<std::size_t>(data[at++], max_keys) : 0;
  for (std::size_t k = 0; k < key_count && at < size; ++k) {
    const uint8_t b = data[at++];
    t += 50u * (1u + (b >> 4));
    const KeyChoice& c = key_choices[b & 0x0F];
    host::InputEvent e;
    e.t_ms = t;
    e.kind = c.kind;
    e.key = c.key;
    e.shift = c.shift;
    options.events.push_back(e);
  }
  const std::size_t picture = at;

  drive.write("DATA/VISTRELL/VISTRELL.TXT", "D:\\M\\S.TXT\r\nD:\\M\\T.TXT\r\n");
  drive.write("M/S.TXT", script);
  drive.write("M/T.TXT", "Q.MGB\r\n-h H.TXT\r\n");
  drive.write("M/H.TXT", "10,10 S.TXT\r\n100,50 T.TXT\r\n");
  drive.write("M/Q.MGB", std::string("\0\0\0\0\x18\0\0\0\x0A\0\0\0", 12) + std::string(60, '\x1B'));
  drive.write("M/P.MGB", data + picture, size - picture);
  drive.write("M/P.BMP", data + picture, size - picture);
  std::error_code ec;
  fs::create_directories(drive.folder() / software_folder, ec);
  if ((flags & 1u) == 0) drive.write(software_folder + "/VISTRELL.TMP", "12\r\n0\r\n");

  reset_program_state();
  options.drives['D'] = drive.folder();
  options.text = false;
  options.builtin_library = false;
  options.trace_in_memory = false;
  options.until_ms = std::min(t + 1000, max_run_ms);
  options.limit_ms = max_run_ms;
  std::string error;
  auto machine = host::Machine::create(std::move(options), &error);
  if (!machine) return 1;
  const int status = machine->run(vistrell_main, {"D:\\VISTR12.EXE"});
  if (status != 0) return 2;
  if (machine->platform().files().open_files() != 0) return 3;
  if (script_file != nullptr) return 4;
  machine.reset();
  if (!memory_file_sound(drive.read(software_folder + "/VISTRELL.TMP"))) return 5;
  return 0;
}

} // namespace vistrell::fuzz
