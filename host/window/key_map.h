// Which desktop key sends which of the handheld's key codes, and the keys
// the window keeps for its own actions (fullscreen, snapshot, the key list,
// quit ...). Starts with the built-in bindings of host/frontend/key_guide.h;
// a key-map file rebinds keys.
#pragma once
#include "host/host_only.h"

#include <SDL.h>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vistrell::host {

struct KeyBinding {
  enum Kind {
    program_key,
    fullscreen,
    snapshot,
    keys,    // shows the key overlay
    quit,    // closes the program as closing the window does
    smaller, // window scale down
    bigger,  // window scale up
    tint,    // grey <-> greenish panel
    aspect,  // panel rows once <-> twice
    unbound
  };
  Kind kind = unbound;
  uint16_t code = 0; // program_key only
  bool operator==(const KeyBinding&) const = default;
};

class KeyMap {
public:
  // The built-in bindings (see docs/window.md).
  KeyMap();

  // What a desktop key does; unbound when nothing.
  KeyBinding lookup(SDL_Keycode key) const;
  void bind(SDL_Keycode key, KeyBinding binding);

  // Applies one "KEY = TARGET" line (comments and blank lines do nothing).
  // false and a message without place in *error when the line is bad.
  bool apply_line(std::string_view line, std::string* error);
  // Applies a whole file; false and "keymap FILE:LINE: ..." in *error.
  bool load(const std::filesystem::path& file, std::string* error);

  // Every desktop key bound to a program key code (for the held-key state).
  template <class Fn> void for_each_key_of(uint16_t code, Fn&& fn) const {
    for (const auto& [key, binding] : bindings_)
      if (binding.kind == KeyBinding::program_key && binding.code == code) fn(key);
  }

private:
  std::map<SDL_Keycode, KeyBinding> bindings_;
};

// The target of a key-map line: a program key name (ENTER, F3, TITLE ...),
// a code written 0xNN, a window action (FULLSCREEN SNAPSHOT KEYS QUIT
// SMALLER BIGGER TINT ASPECT) or NONE. nullopt: not a target.
std::optional<KeyBinding> binding_of(std::string_view target);

} // namespace vistrell::host
