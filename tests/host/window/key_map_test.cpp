/*
 * Checks how desktop keys become program key codes or window actions. A KeyMap starts with the
 * built-in bindings, and apply_line or load then changes them one "KEY = TARGET" line at a time;
 * lookup shows the outcome. The guide is checked against the same built-in table, so a new key or
 * target must fit both. Error texts are compared word for word, so a change of wording has to be
 * made here too.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "host/frontend/input.h"
#include "host/frontend/key_guide.h"
#include "host/window/key_map.h"
#include "tests/host/window/sdl_test_env.h"

namespace vistrell::host {
namespace {

// Shortens the tables: a binding that sends this code to the program. Window actions carry the
// code 0 instead.
KeyBinding program(uint16_t code) { return {KeyBinding::program_key, code}; }

TEST(KeyMap, BuiltInBindingsAndAlternatives) {
  const KeyMap map;
  // Several keys may share a binding. The digits follow the function keys from 0x70 on, so 5 gives
  // 0x74 and 0, standing for F10, gives 0x79. The last row is an unbound key, which yields an
  // empty binding.
  const struct {
    SDL_Keycode key;
    KeyBinding binding;
  } table[] = {
      {SDLK_RETURN, program(0x0D)},
      {SDLK_KP_ENTER, program(0x0D)},
      {SDLK_SPACE, program(0x0D)},
      {SDLK_ESCAPE, program(0x1B)},
      {SDLK_BACKSPACE, program(0x1B)},
      {SDLK_PAGEUP, program(0x21)},
      {SDLK_LEFTBRACKET, program(0x21)},
      {SDLK_PAGEDOWN, program(0x22)},
      {SDLK_RIGHTBRACKET, program(0x22)},
      {SDLK_HOME, program(0x24)},
      {SDLK_END, program(0x24)},
      {SDLK_LEFT, program(0x25)},
      {SDLK_a, program(0x25)},
      {SDLK_UP, program(0x26)},
      {SDLK_w, program(0x26)},
      {SDLK_RIGHT, program(0x27)},
      {SDLK_d, program(0x27)},
      {SDLK_DOWN, program(0x28)},
      {SDLK_s, program(0x28)},
      {SDLK_F1, program(0x70)},
      {SDLK_1, program(0x70)},
      {SDLK_F10, program(0x79)},
      {SDLK_0, program(0x79)},
      {SDLK_5, program(0x74)},
      {SDLK_LALT, program(0x12)},
      {SDLK_t, program(0x12)},
      {SDLK_F11, {KeyBinding::fullscreen, 0}},
      {SDLK_F12, {KeyBinding::snapshot, 0}},
      {SDLK_q, {KeyBinding::quit, 0}},
      {SDLK_SLASH, {KeyBinding::keys, 0}},
      {SDLK_QUESTION, {KeyBinding::keys, 0}},
      {SDLK_MINUS, {KeyBinding::smaller, 0}},
      {SDLK_EQUALS, {KeyBinding::bigger, 0}},
      {SDLK_c, {KeyBinding::tint, 0}},
      {SDLK_r, {KeyBinding::aspect, 0}},
      {SDLK_z, {}},
  };
  for (const auto& row : table)
    EXPECT_EQ(map.lookup(row.key), row.binding) << SDL_GetKeyName(row.key);
}

// The one table behind the key map, --help and the overlay: every key name
// is one SDL knows, every target one a key-map file may name, and every
// target is explained by a row of the guide.
TEST(KeyMap, TheBuiltInTableIsWhatTheGuideShows) {
  for (const BuiltInKey& k : built_in_keys) {
    // SDL wants a terminated C string, which the copy provides.
    const std::string name(k.key);
    EXPECT_NE(SDL_GetKeyFromName(name.c_str()), SDLK_UNKNOWN) << name;
    EXPECT_TRUE(binding_of(k.target)) << k.target;
    // This guards against a binding that works but that the guide does not mention.
    const bool explained = std::any_of(
        std::begin(key_guide_rows), std::end(key_guide_rows), [&](const KeyGuideRow& row) {
          // This row names a range, so its targets are matched by shape: "F5" passes, while
          // FULLSCREEN also begins with F and must be kept out.
          if (row.targets == "F1-F10")
            return k.target.size() >= 2 && k.target[0] == 'F' && k.target != "FULLSCREEN";
          // The spaces on both sides make a target match as a whole word, not as part of a longer
          // one.
          return (" " + std::string(row.targets) + " ").find(" " + std::string(k.target) + " ") !=
                 std::string::npos;
        });
    EXPECT_TRUE(explained) << k.target;
  }
  const auto guide = key_guide();
  // Stops the test on a mismatch, because the rows below are read by index.
  ASSERT_EQ(guide.size(), std::size(key_guide_rows));
  // The numbers are positions in key_guide_rows, so reordering that table means changing them.
  const struct {
    std::size_t row;
    const char* keys;
  } expected[] = {
      {0, "Return, Keypad Enter, Space"},
      {4, "Left/Up/Right/Down, A/W/D/S, Keypad 4/8/6/2"},
      {5, "F1-F10, 1-0"},
      {9, "-/=, Keypad -/+"},
      {12, "Q, Ctrl+Q"},
  };
  for (const auto& e : expected)
    EXPECT_EQ(guide[e.row].keys, e.keys) << e.row;
  // Laid out in columns: keys too long for theirs go on after a comma.
  for (const std::string& line : key_guide_text(30, 80)) {
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_TRUE(line.starts_with("  ")) << line;
  }
}

TEST(KeyMap, LinesRebindAndUnbind) {
  // One map takes all the lines in turn, so the lookups see their combined effect.
  KeyMap map;
  std::string error;
  for (const char* line :
       {"Q = ENTER", "  Keypad 5=title  # the middle key", "Return = NONE", "x = 0x41",
        "# only a comment", "", "F9 = snapshot", "F1 = keys", "Z = Quit"})
    ASSERT_TRUE(map.apply_line(line, &error)) << line << ": " << error;
  // Q meant quit before; the new line replaces that binding. The case of a target does not matter,
  // nor do spaces around the equals sign.
  EXPECT_EQ(map.lookup(SDLK_q), program(0x0D));
  EXPECT_EQ(map.lookup(SDLK_KP_5), program(0x12));
  // NONE leaves the same empty binding as a key that was not bound at all.
  EXPECT_EQ(map.lookup(SDLK_RETURN), KeyBinding{});
  EXPECT_EQ(map.lookup(SDLK_x), program(0x41));
  EXPECT_EQ(map.lookup(SDLK_F9), (KeyBinding{KeyBinding::snapshot, 0}));
  EXPECT_EQ(map.lookup(SDLK_F1), (KeyBinding{KeyBinding::keys, 0}));
  EXPECT_EQ(map.lookup(SDLK_z), (KeyBinding{KeyBinding::quit, 0}));
}

TEST(KeyMap, BadLinesSayWhy) {
  const struct {
    const char* line;
    const char* why;
  } table[] = {
      {"Q ENTER", "expected \"KEY = TARGET\""},
      {"= ENTER", "expected \"KEY = TARGET\""},
      {"Q =", "expected \"KEY = TARGET\""},
      {"NoSuchKey = ENTER", "unknown desktop key \"NoSuchKey\""},
      {"Q = JUMP", "unknown target \"JUMP\""},
      {"Q = 0x1FFFF", "unknown target \"0x1FFFF\""},
  };
  for (const auto& row : table) {
    // A fresh map and an empty error for each row keep one message from passing for the next.
    KeyMap map;
    std::string error;
    EXPECT_FALSE(map.apply_line(row.line, &error)) << row.line;
    EXPECT_EQ(error, row.why) << row.line;
  }
}

TEST(KeyMap, FileErrorsNameFileAndLine) {
  const auto file = std::filesystem::temp_directory_path() / "vistrell_keymap_bad.txt";
  { std::ofstream(file) << "# mine\r\nQ = ENTER\r\nZ = NOWHERE\r\n"; }
  KeyMap map;
  std::string error;
  EXPECT_FALSE(map.load(file, &error));
  // The comment counts as a line, so the bad one is the third. The exact match also shows that the
  // carriage return is not taken into the target's name.
  EXPECT_EQ(error, "keymap " + file.string() + ":3: unknown target \"NOWHERE\"");
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // Removing the file sets up the next case, which loads the same path and finds nothing.
  std::filesystem::remove(file);

  EXPECT_FALSE(map.load(file, &error));
  EXPECT_EQ(error, "keymap " + file.string() + ": cannot be read (No such file or directory)");
  // This device can be opened and read without end, so load has to refuse it by its type.
  EXPECT_FALSE(map.load("/dev/zero", &error));
  EXPECT_EQ(error, "keymap /dev/zero: cannot be read (not a regular file)");
}

} // namespace
} // namespace vistrell::host
