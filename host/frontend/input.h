// Input as the emulated handheld receives it: keys, the user's return from
// a hand-over to the shell, and the close request.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vistrell::host {

// Key codes of the handheld's keyboard (first parameter of message 0x100).
namespace keys {
inline constexpr uint16_t enter = 0x0D;
inline constexpr uint16_t shift = 0x10;
inline constexpr uint16_t ctrl = 0x11;
inline constexpr uint16_t title = 0x12;
inline constexpr uint16_t esc = 0x1B;
inline constexpr uint16_t page_up = 0x21;
inline constexpr uint16_t page_down = 0x22;
inline constexpr uint16_t home = 0x24;
inline constexpr uint16_t left = 0x25;
inline constexpr uint16_t up = 0x26;
inline constexpr uint16_t right = 0x27;
inline constexpr uint16_t down = 0x28;
inline constexpr uint16_t f1 = 0x70; // F1..F10 are 0x70..0x79
inline constexpr uint16_t f10 = 0x79;
} // namespace keys

// Message numbers the shell itself sends.
namespace messages {
inline constexpr uint16_t create = 1;
inline constexpr uint16_t destroy = 2;
inline constexpr uint16_t paint = 15;
inline constexpr uint16_t close = 16;
inline constexpr uint16_t key_down = 0x100;
inline constexpr uint16_t timer = 0x113;
} // namespace messages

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
