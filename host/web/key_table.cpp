/*
 * Maps browser key names to the program's key codes or to a window action, using one constant
 * table. Several keys may share a program code, but each browser name occurs once, so a lookup by
 * name has a single answer. Both functions expose the table itself, which lasts as long as the
 * program, so callers have nothing to free.
 */
#include "host/web/key_table.h"

#include <array>

#include "host/frontend/input.h"

namespace vistrell::host {
namespace {

// Builds the common kind of entry. F11 and F12 are written out in full instead, because they are
// window actions and carry key 0.
constexpr WebKey key(std::string_view code, std::string_view sdl, uint16_t program) {
  return {code, sdl, WebKey::program_key, program};
}

// The window's table, key for key; its second keys for every command
// follow the first ones (Space, Backspace, End, [ ], W A S D, the keypad,
// the digits, T).
constexpr auto table = std::to_array<WebKey>({
    key("Enter", "Return", KEY_ENTER),
    key("NumpadEnter", "Keypad Enter", KEY_ENTER),
    key("Escape", "Escape", KEY_ESC),
    key("PageUp", "PageUp", KEY_PAGE_UP),
    key("PageDown", "PageDown", KEY_PAGE_DOWN),
    key("Home", "Home", KEY_HOME),
    key("ArrowLeft", "Left", KEY_LEFT),
    key("ArrowUp", "Up", KEY_UP),
    key("ArrowRight", "Right", KEY_RIGHT),
    key("ArrowDown", "Down", KEY_DOWN),
    key("AltLeft", "Left Alt", KEY_TITLE),
    key("AltRight", "Right Alt", KEY_TITLE),
    key("KeyT", "T", KEY_TITLE),
    key("Space", "Space", KEY_ENTER),
    key("Backspace", "Backspace", KEY_ESC),
    key("End", "End", KEY_HOME),
    key("BracketLeft", "[", KEY_PAGE_UP),
    key("BracketRight", "]", KEY_PAGE_DOWN),
    key("KeyA", "A", KEY_LEFT),
    key("KeyW", "W", KEY_UP),
    key("KeyD", "D", KEY_RIGHT),
    key("KeyS", "S", KEY_DOWN),
    key("Numpad4", "Keypad 4", KEY_LEFT),
    key("Numpad8", "Keypad 8", KEY_UP),
    key("Numpad6", "Keypad 6", KEY_RIGHT),
    key("Numpad2", "Keypad 2", KEY_DOWN),
    key("F1", "F1", KEY_F1),
    key("F2", "F2", KEY_F1 + 1),
    key("F3", "F3", KEY_F1 + 2),
    key("F4", "F4", KEY_F1 + 3),
    key("F5", "F5", KEY_F1 + 4),
    key("F6", "F6", KEY_F1 + 5),
    key("F7", "F7", KEY_F1 + 6),
    key("F8", "F8", KEY_F1 + 7),
    key("F9", "F9", KEY_F1 + 8),
    key("F10", "F10", KEY_F1 + 9),
    key("Digit1", "1", KEY_F1),
    key("Digit2", "2", KEY_F1 + 1),
    key("Digit3", "3", KEY_F1 + 2),
    key("Digit4", "4", KEY_F1 + 3),
    key("Digit5", "5", KEY_F1 + 4),
    key("Digit6", "6", KEY_F1 + 5),
    key("Digit7", "7", KEY_F1 + 6),
    key("Digit8", "8", KEY_F1 + 7),
    key("Digit9", "9", KEY_F1 + 8),
    key("Digit0", "0", KEY_F1 + 9),
    WebKey{"F11", "F11", WebKey::fullscreen, 0},
    WebKey{"F12", "F12", WebKey::snapshot, 0},
});

} // namespace

// The span covers the table in its written order and stays valid, as the array has static storage.
std::span<const WebKey> web_keys() { return table; }

// Compares exactly, case included: "KeyT" is found, "keyt" is not. "Digit0" and "F10" give
// different entries with the same code, `KEY_F1 + 9`. Check `kind` before using `key`.
const WebKey* web_key_of(std::string_view code) {
  for (const WebKey& k : table)
    if (k.code == code) return &k;
  return nullptr;
}

} // namespace vistrell::host
