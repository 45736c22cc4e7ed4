// Key-map files of any content: every line through KeyMap::apply_line, and
// the same bytes as a file through KeyMap::load, which must agree.
#include <SDL.h>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "fuzz/entries/entries.h"
#include "fuzz/entries/temp_folder.h"
#include "host/frontend/input.h"
#include "host/window/key_map.h"

namespace vistrell::fuzz {

namespace fs = std::filesystem;

namespace {

// A temporary file for the bytes, removed at exit.
class KeyMapFile {
public:
  fs::path write(const uint8_t* data, std::size_t size) const {
    const fs::path file = folder_.path() / "keys.map";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
    return file;
  }

private:
  TempFolder folder_{"vistrell-fuzz-keymap"};
};

// The desktop key a line names, SDLK_UNKNOWN when none.
SDL_Keycode key_of_line(std::string_view line) {
  line = line.substr(0, line.find('#'));
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return SDLK_UNKNOWN;
  std::string_view name = line.substr(0, eq);
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!name.empty() && blank(name.front()))
    name.remove_prefix(1);
  while (!name.empty() && blank(name.back()))
    name.remove_suffix(1);
  return SDL_GetKeyFromName(std::string(name).c_str());
}

} // namespace

int keymap_entry(const uint8_t* data, std::size_t size) {
  static const KeyMapFile file;
  if (size > 8192) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Line by line as load splits them: at LF, one CR before it dropped.
  host::KeyMap by_line;
  bool all_applied = true;
  std::vector<SDL_Keycode> keys;
  std::size_t start = 0;
  while (start < text.size() && all_applied) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    std::string error;
    if (by_line.apply_line(line, &error)) {
      keys.push_back(key_of_line(line));
    } else {
      all_applied = false;
      if (error.empty()) return 1; // a refusal always says why
    }
  }

  host::KeyMap loaded;
  std::string error;
  const bool ok = loaded.load(file.write(data, size), &error);
  if (ok != all_applied) return 2;
  if (!ok && error.rfind("keymap ", 0) != 0) return 3;
  if (ok) {
    for (const SDL_Keycode key : keys) {
      if (!(loaded.lookup(key) == by_line.lookup(key))) return 4;
      // A program key bound by a line reads back from its own name.
      const host::KeyBinding b = loaded.lookup(key);
      if (b.kind == host::KeyBinding::program_key) {
        const auto again = host::binding_of(host::key_name_of(b.code));
        if (!again || !(*again == b)) return 5;
      }
    }
  }
  return 0;
}

} // namespace vistrell::fuzz
