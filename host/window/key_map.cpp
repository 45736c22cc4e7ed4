/*
 * Turns desktop keys into bindings: a code for the program or one of the window's own actions. The
 * constructor seeds the map from the built-in table, then load() feeds a file line by line to
 * apply_line(), which hands each parsed pair to bind(). Table and file both get their targets from
 * binding_of(), so they share one vocabulary. Later bindings replace earlier ones, so a file need
 * name only the keys it changes.
 */
#include "host/window/key_map.h"

#include <cctype>
#include <charconv>
#include <sstream>

#include "host/common/ascii.h"
#include "host/common/small_file.h"
#include "host/frontend/input.h"
#include "host/frontend/key_guide.h"

namespace vistrell::host {

// A key map is a few dozen lines; anything far larger is not one.
constexpr std::size_t max_key_map_bytes = 1u << 20;

namespace {

KeyBinding program(uint16_t code) { return {KeyBinding::program_key, code}; }

std::string_view trimmed(std::string_view s) {
  // The cast matters: isspace is undefined for a negative char, which a byte above 0x7F can be.
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
    s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
    s.remove_suffix(1);
  return s;
}

bool same_ignoring_case(std::string_view a, std::string_view b) { return ascii_iequal(a, b); }

} // namespace

KeyMap::KeyMap() {
  for (const BuiltInKey& k : built_in_keys) {
    const std::string name(k.key);
    // The table's names and targets are checked by the key map's tests.
    if (const auto binding = binding_of(k.target)) bind(SDL_GetKeyFromName(name.c_str()), *binding);
  }
}

KeyBinding KeyMap::lookup(SDL_Keycode key) const {
  const auto it = bindings_.find(key);
  return it == bindings_.end() ? KeyBinding{} : it->second;
}

void KeyMap::bind(SDL_Keycode key, KeyBinding binding) {
  // Unbound is stored as absence, so NONE takes away a built-in binding and lookup() answers with
  // the default KeyBinding.
  if (binding.kind == KeyBinding::unbound)
    bindings_.erase(key);
  else
    bindings_[key] = binding;
}

std::optional<KeyBinding> binding_of(std::string_view target) {
  constexpr std::pair<std::string_view, KeyBinding::Kind> actions[] = {
      {"NONE", KeyBinding::unbound},      {"FULLSCREEN", KeyBinding::fullscreen},
      {"SNAPSHOT", KeyBinding::snapshot}, {"KEYS", KeyBinding::keys},
      {"QUIT", KeyBinding::quit},         {"SMALLER", KeyBinding::smaller},
      {"BIGGER", KeyBinding::bigger},     {"TINT", KeyBinding::tint},
      {"ASPECT", KeyBinding::aspect},
  };
  for (const auto& [name, kind] : actions)
    if (same_ignoring_case(target, name)) return KeyBinding{kind, 0};
  if (const auto code = key_code_of(target)) return program(*code);
  // One to four digits may follow the prefix: "0x1F" gives 31, while "0x" and "0x12345" are
  // refused.
  if (target.size() > 2 && target.size() <= 6 && target[0] == '0' &&
      (target[1] == 'x' || target[1] == 'X')) {
    unsigned value = 0;
    const char* first = target.data() + 2;
    const char* last = target.data() + target.size();
    // from_chars takes no 0x prefix, hence the start at the third character; end must reach last,
    // or "0x1G" would pass as 1.
    const auto [end, ec] = std::from_chars(first, last, value, 16);
    if (ec == std::errc() && end == last && value <= 0xFFFF)
      return program(static_cast<uint16_t>(value));
  }
  return std::nullopt;
}

bool KeyMap::apply_line(std::string_view line, std::string* error) {
  // The comment is cut first: "F5 = 0x1A # note" becomes key F5 and target 0x1A, code 26.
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
  // The target is resolved before bind() runs, so a bad line leaves the map as it was.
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
  // Lines take effect as they are read: when one fails, those before it stay bound and the rest
  // are not looked at.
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
