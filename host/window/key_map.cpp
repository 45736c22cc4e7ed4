#include "host/window/key_map.h"

#include <cctype>
#include <charconv>
#include <sstream>

#include "host/common/ascii.h"
#include "host/common/small_file.h"
#include "host/frontend/input.h"

namespace vistrell::host {

// A key map is a few dozen lines; anything far larger is not one.
constexpr std::size_t max_key_map_bytes = 1u << 20;

namespace {

KeyBinding program(uint16_t code) { return {KeyBinding::program_key, code}; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
    s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
    s.remove_suffix(1);
  return s;
}

bool same_ignoring_case(std::string_view a, std::string_view b) { return ascii_iequal(a, b); }

} // namespace

KeyMap::KeyMap() {
  bindings_ = {
      {SDLK_RETURN, program(KEY_ENTER)},
      {SDLK_KP_ENTER, program(KEY_ENTER)},
      {SDLK_ESCAPE, program(KEY_ESC)},
      {SDLK_PAGEUP, program(KEY_PAGE_UP)},
      {SDLK_PAGEDOWN, program(KEY_PAGE_DOWN)},
      {SDLK_HOME, program(KEY_HOME)},
      {SDLK_LEFT, program(KEY_LEFT)},
      {SDLK_UP, program(KEY_UP)},
      {SDLK_RIGHT, program(KEY_RIGHT)},
      {SDLK_DOWN, program(KEY_DOWN)},
      {SDLK_LALT, program(KEY_TITLE)},
      {SDLK_RALT, program(KEY_TITLE)},
      {SDLK_t, program(KEY_TITLE)},
      // A second key for every command, for desktops that take the first:
      // Space for Enter, Backspace for Esc, End for Home, [ and ] for the
      // sections, W A S D and the keypad for the arrows (digits for the
      // function keys below, T for the title key above).
      {SDLK_SPACE, program(KEY_ENTER)},
      {SDLK_BACKSPACE, program(KEY_ESC)},
      {SDLK_END, program(KEY_HOME)},
      {SDLK_LEFTBRACKET, program(KEY_PAGE_UP)},
      {SDLK_RIGHTBRACKET, program(KEY_PAGE_DOWN)},
      {SDLK_a, program(KEY_LEFT)},
      {SDLK_w, program(KEY_UP)},
      {SDLK_d, program(KEY_RIGHT)},
      {SDLK_s, program(KEY_DOWN)},
      {SDLK_KP_4, program(KEY_LEFT)},
      {SDLK_KP_8, program(KEY_UP)},
      {SDLK_KP_6, program(KEY_RIGHT)},
      {SDLK_KP_2, program(KEY_DOWN)},
      {SDLK_F11, {KeyBinding::fullscreen, 0}},
      {SDLK_F12, {KeyBinding::snapshot, 0}},
  };
  constexpr SDL_Keycode function_keys[10] = {SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4, SDLK_F5,
                                             SDLK_F6, SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10};
  constexpr SDL_Keycode digits[10] = {SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_5,
                                      SDLK_6, SDLK_7, SDLK_8, SDLK_9, SDLK_0};
  for (uint16_t i = 0; i < 10; ++i) {
    bindings_[function_keys[i]] = program(static_cast<uint16_t>(KEY_F1 + i));
    bindings_[digits[i]] = program(static_cast<uint16_t>(KEY_F1 + i));
  }
}

KeyBinding KeyMap::lookup(SDL_Keycode key) const {
  const auto it = bindings_.find(key);
  return it == bindings_.end() ? KeyBinding{} : it->second;
}

void KeyMap::bind(SDL_Keycode key, KeyBinding binding) {
  if (binding.kind == KeyBinding::unbound)
    bindings_.erase(key);
  else
    bindings_[key] = binding;
}

std::optional<KeyBinding> binding_of(std::string_view target) {
  if (same_ignoring_case(target, "NONE")) return KeyBinding{};
  if (same_ignoring_case(target, "FULLSCREEN")) return KeyBinding{KeyBinding::fullscreen, 0};
  if (same_ignoring_case(target, "SNAPSHOT")) return KeyBinding{KeyBinding::snapshot, 0};
  if (const auto code = key_code_of(target)) return program(*code);
  if (target.size() > 2 && target.size() <= 6 && target[0] == '0' &&
      (target[1] == 'x' || target[1] == 'X')) {
    unsigned value = 0;
    const char* first = target.data() + 2;
    const char* last = target.data() + target.size();
    const auto [end, ec] = std::from_chars(first, last, value, 16);
    if (ec == std::errc() && end == last && value <= 0xFFFF)
      return program(static_cast<uint16_t>(value));
  }
  return std::nullopt;
}

bool KeyMap::apply_line(std::string_view line, std::string* error) {
  if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  line = trimmed(line);
  if (line.empty()) return true;
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) {
    if (error) *error = "expected \"KEY = TARGET\"";
    return false;
  }
  const std::string key_name(trimmed(line.substr(0, eq)));
  const std::string_view target = trimmed(line.substr(eq + 1));
  if (key_name.empty() || target.empty()) {
    if (error) *error = "expected \"KEY = TARGET\"";
    return false;
  }
  const SDL_Keycode key = SDL_GetKeyFromName(key_name.c_str());
  if (key == SDLK_UNKNOWN) {
    if (error) *error = "unknown desktop key \"" + key_name + "\"";
    return false;
  }
  const auto binding = binding_of(target);
  if (!binding) {
    if (error) *error = "unknown target \"" + std::string(target) + "\"";
    return false;
  }
  bind(key, *binding);
  return true;
}

bool KeyMap::load(const std::filesystem::path& file, std::string* error) {
  std::string why;
  const auto text = read_small_file(file, max_key_map_bytes, &why);
  if (!text) {
    if (error) *error = "keymap " + file.string() + ": cannot be read (" + why + ")";
    return false;
  }
  std::istringstream in(*text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!apply_line(line, &why)) {
      if (error) *error = "keymap " + file.string() + ":" + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

} // namespace vistrell::host
