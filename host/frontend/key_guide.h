// The desktop window's built-in keys as one table: the window makes its key
// map from it, and --help and the window's key overlay show it, so what the
// keys do and what is said about them cannot part. No SDL here: desktop keys
// are written as SDL names them (SDL_GetKeyFromName), targets as a key-map
// file writes them.
#pragma once
#include "host/host_only.h"

#include <string>
#include <string_view>
#include <vector>

namespace vistrell::host {

// One built-in binding.
struct BuiltInKey {
  std::string_view key;    // the desktop key, by SDL's name
  std::string_view target; // a program key (ENTER, F3, TITLE ...) or a window action (QUIT ...)
};

// The first key of every target is its main key, the others alternatives
// for desktops that take the first. Alternatives come in the same order
// for the targets that one guide row shows together (W A S D beside the
// arrows). Q, / and ?, -, =, C and R are keys the device never had.
// clang-format off
inline constexpr BuiltInKey built_in_keys[] = {
    {"Return", "ENTER"}, {"Keypad Enter", "ENTER"}, {"Space", "ENTER"},
    {"Escape", "ESC"}, {"Backspace", "ESC"},
    {"PageUp", "PGUP"}, {"PageDown", "PGDN"}, {"[", "PGUP"}, {"]", "PGDN"},
    {"Home", "HOME"}, {"End", "HOME"},
    {"Left", "LEFT"}, {"Up", "UP"}, {"Right", "RIGHT"}, {"Down", "DOWN"},
    {"A", "LEFT"}, {"W", "UP"}, {"D", "RIGHT"}, {"S", "DOWN"},
    {"Keypad 4", "LEFT"}, {"Keypad 8", "UP"}, {"Keypad 6", "RIGHT"}, {"Keypad 2", "DOWN"},
    {"F1", "F1"}, {"F2", "F2"}, {"F3", "F3"}, {"F4", "F4"}, {"F5", "F5"},
    {"F6", "F6"}, {"F7", "F7"}, {"F8", "F8"}, {"F9", "F9"}, {"F10", "F10"},
    {"1", "F1"}, {"2", "F2"}, {"3", "F3"}, {"4", "F4"}, {"5", "F5"},
    {"6", "F6"}, {"7", "F7"}, {"8", "F8"}, {"9", "F9"}, {"0", "F10"},
    {"Left Alt", "TITLE"}, {"Right Alt", "TITLE"}, {"T", "TITLE"},
    {"F11", "FULLSCREEN"}, {"F12", "SNAPSHOT"},
    {"-", "SMALLER"}, {"=", "BIGGER"}, {"Keypad -", "SMALLER"}, {"Keypad +", "BIGGER"},
    {"C", "TINT"}, {"R", "ASPECT"},
    {"?", "KEYS"}, {"/", "KEYS"},
    {"Q", "QUIT"},
};
// clang-format on

// Ctrl+Q quits whatever the key map says; it is not a binding of the table.
inline constexpr std::string_view quit_chord = "Ctrl+Q";

// One line of the guide: the targets it explains, separated by blanks
// ("F1-F10" stands for the ten function keys), and what they do.
struct KeyGuideRow {
  std::string_view targets;
  std::string_view does;
  std::string_view also = {}; // a key the table cannot hold (a chord)
};

inline constexpr KeyGuideRow key_guide_rows[] = {
    {"ENTER", "Enter: go on with a paused movie, hide the title"},
    {"ESC", "Esc: hand the machine to the shell"},
    {"HOME", "Home: hand the machine to the shell (home)"},
    {"PGUP PGDN", "Page Up/Down: previous/next section"},
    {"LEFT UP RIGHT DOWN", "arrows: move the view (Shift: faster)"},
    {"F1-F10", "F1-F10: movie 1-10; Shift +10, Ctrl +20"},
    {"TITLE", "title key (Alt alone): the title screen"},
    {"FULLSCREEN", "window: fullscreen on and off"},
    {"SNAPSHOT", "window: the panel as a PNG file here"},
    {"SMALLER BIGGER", "window: smaller/larger scale"},
    {"TINT ASPECT", "window: grey/greenish; rows once/twice"},
    {"KEYS", "window: this list (any key hides it)"},
    {"QUIT", "window: close the program", quit_chord},
};

// One row as text: the desktop keys of its targets ("F1-F10, 1-0",
// "Left/Up/Right/Down, A/W/D/S, Keypad 4/8/6/2") and what they do.
struct KeyGuideLine {
  std::string keys;
  std::string_view does;
};

// The guide, row by row, made from the two tables above.
std::vector<KeyGuideLine> key_guide();

// The guide as text lines of at most `width` columns: the keys, padded to
// `keys_column`, then what they do; keys too long for their column go on
// a line of their own.
std::vector<std::string> key_guide_text(std::size_t keys_column, std::size_t width);

} // namespace vistrell::host
