// Input as the emulated handheld receives it: keys, the user's return from
// a hand-over to the shell, and the close request.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "device/messages.h"

namespace vistrell::host {

// One timed input of a scripted (headless) run.
struct InputEvent {
  enum Kind { Key, Back, Close };
  uint64_t t_ms = 0;
  Kind kind = Key;
  uint16_t key = 0;   // Key only
  bool shift = false; // Key only: Shift held with it
  bool ctrl = false;  // Key only: Ctrl held with it
};

// Key code of a key name (ENTER ESC HOME PGUP PGDN LEFT RIGHT UP DOWN
// F1..F10 TITLE, ASCII case ignored); nullopt for an unknown name.
std::optional<uint16_t> key_code_of(std::string_view name);
// The name of a key code ("F3"), or "0xNN" for one without a name.
std::string_view key_name_of(uint16_t code);

} // namespace vistrell::host
