// The window's title and its settings file, without a window.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "host/window/sdl_window.h"
#include "host/window/settings.h"
#include "host/window/title.h"
#include "tests/support/temp_drives.h"

namespace vistrell::host {
namespace {

// Slots count from 0 in tens: plain, Shift, Ctrl, then Ctrl+Shift. 13 is the fourth of the Shift
// group, so Shift+F4, and 39 is the last with a key. Beyond that slot_key falls back to the
// entry's number counted from 1. A hand-over hides "paused", and a note comes first.
TEST(Title, SaysWhatPlaysAndWhoHasTheMachine) {
  const struct {
    TitleFacts facts;
    const char* title;
  } table[] = {
      {{}, "VISTRELL"},
      {{"ONE.TXT", 0, false, false, ""}, "ONE.TXT (F1) - VISTRELL"},
      {{"ONE.TXT", 13, true, false, ""}, "ONE.TXT (Shift+F4, paused) - VISTRELL"},
      {{"ONE.TXT", 39, true, true, ""},
       "the shell has the machine, any key returns - ONE.TXT (Ctrl+Shift+F10) - VISTRELL"},
      {{"ONE.TXT", 20, false, false, "snapshot a.png"},
       "snapshot a.png - ONE.TXT (Ctrl+F1) - VISTRELL"},
      {{"", -1, true, true, ""}, "the shell has the machine, any key returns - VISTRELL"},
  };
  for (const auto& row : table)
    EXPECT_EQ(window_title(row.facts), row.title);
  EXPECT_EQ(slot_key(40), "entry 41");
}

TEST(Title, ScriptNameIsTheLastPartOfItsDosPath) {
  // 表 is 0x95 0x5C: its second byte is no separator.
  EXPECT_EQ(script_name("A:\\S\\\x95\x5C.TXT"), "表.TXT");
  // Here the pair's second byte is followed by a real separator, and the two must not be confused.
  EXPECT_EQ(script_name("A:\\\x95\x5C\\M.TXT"), "M.TXT");
  // A drive's colon ends the path part even without a backslash.
  EXPECT_EQ(script_name("A:M.TXT"), "M.TXT");
  EXPECT_EQ(script_name("M.TXT"), "M.TXT");
}

TEST(Title, PauseHoldsUntilTheChainHasWorkedAWhile) {
  PauseSense sense;
  QueueState idle;
  idle.empty = false;
  idle.only_self_posted = true;
  idle.idle_chain = 60;
  QueueState busy = idle;
  busy.idle_chain = 0;
  idle.now_ms = 1000;
  EXPECT_TRUE(sense.update(idle));
  busy.now_ms = 1100; // panning a paused movie
  EXPECT_TRUE(sense.update(busy));
  // The time is measured from the last idle update at 1000, not from the busy one at 1100. At
  // exactly settle_ms the pause is over.
  busy.now_ms = 1000 + PauseSense::settle_ms;
  EXPECT_FALSE(sense.update(busy));
}

TEST(Settings, TextRoundTripsAndBadLinesArePassedOver) {
  const WindowSettings all{3, Aspect::tall, Tint::lcd, true, -20, 30};
  // A field without a value must survive as well, which the next line checks with nothing set.
  EXPECT_EQ(parse_settings(settings_text(all)), all);
  EXPECT_EQ(parse_settings(settings_text(WindowSettings{})), WindowSettings{});
  // Good lines count even between bad ones: tint and fullscreen are kept. The scale of 99 and the
  // unknown aspect are dropped, and so is x, which has no y beside it.
  const WindowSettings some =
      parse_settings("# mine\r\nscale = 99\ntint=lcd  # "
                     "greenish\naspect=wide\nfullscreen=yes\nx=5\ncolour=red\nno line\n");
  EXPECT_EQ(some, (WindowSettings{std::nullopt, std::nullopt, Tint::lcd, true, std::nullopt,
                                  std::nullopt}));
}

TEST(Settings, FileIsReadWrittenWholeAndFoundThroughXdg) {
  vistrell::test::TempDrives folder("vistrell_settings");
  const auto file = folder.root() / "config" / "vistrell" / "settings";
  // Starts with a scale, so the missing file is seen to clear old values and not merely to leave
  // them.
  WindowSettings read{1, {}, {}, {}, {}, {}};
  std::string error;
  EXPECT_TRUE(read_settings(file, &read, &error)); // none yet: nothing set
  EXPECT_EQ(read, WindowSettings{});
  // The target's folders do not exist yet, so writing has to create them.
  const WindowSettings s{2, Aspect::square, Tint::grey, false, 1, 2};
  ASSERT_TRUE(write_settings(file, s, &error)) << error;
  ASSERT_TRUE(read_settings(file, &read, &error)) << error;
  EXPECT_EQ(read, s);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}),
            1); // no temporary left

  EXPECT_FALSE(read_settings(folder.root(), &read, &error)); // a folder is no settings file
  EXPECT_EQ(error,
            "settings " + folder.root().string() + ": cannot be read (a folder, not a file)");

  // The value is copied into a string before setenv, since changing the environment may invalidate
  // the pointer from getenv.
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> saved =
      before ? std::optional<std::string>(before) : std::nullopt;
  setenv("XDG_CONFIG_HOME", (folder.root() / "config").c_str(), 1);
  EXPECT_EQ(default_settings_file(), file);
  if (saved)
    setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST(Settings, ScaleLargerThanTheDesktopIsLoweredWithOneLine) {
  std::string note;
  // Scale 0 asks for the largest that fits: 640 * 3 is exactly 1920, and 240 * 3 = 720 is within
  // 1040.
  EXPECT_EQ(scale_that_fits(0, 1920, 1040, Aspect::square, &note), 3);
  EXPECT_EQ(scale_that_fits(2, 1920, 1040, Aspect::tall, &note), 2);
  EXPECT_EQ(note, "");
  // Tall doubles the rows to 480, so 3 would need 1440 lines and 2 needs 960. The lowering is what
  // writes the note; the two calls before left it empty.
  EXPECT_EQ(scale_that_fits(9, 1920, 1040, Aspect::tall, &note), 2);
  EXPECT_EQ(note, "--scale 9 does not fit the desktop (1920 x 1040); using 2");
  // Even 640 is wider than this desktop, yet the result stays 1. A null note is accepted.
  EXPECT_EQ(scale_that_fits(4, 600, 200, Aspect::square, nullptr), 1); // never below 1
}

} // namespace
} // namespace vistrell::host
