// Which key of the page sends which of the handheld's key codes: the
// window's bindings (docs/window.md) by the names browsers give keys
// (KeyboardEvent.code, the key's place on the keyboard).
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace vistrell::host {

struct WebKey {
  enum Kind { program_key, fullscreen, snapshot };
  std::string_view code;     // KeyboardEvent.code
  std::string_view sdl_name; // the same key as SDL names it (SDL_GetKeyFromName)
  Kind kind = program_key;
  uint16_t key = 0; // program_key only
};

// Every bound key, in no particular order.
std::span<const WebKey> web_keys();

// The binding of a KeyboardEvent.code; nullptr for a key that does nothing.
const WebKey* web_key_of(std::string_view code);

} // namespace vistrell::host
