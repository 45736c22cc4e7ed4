#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/main.h"
#include "host/frontend/input.h"
#include "host/machine/machine.h"
#include "host/platform/screen_memory.h"
#include "host/text/font.h"
#include "host/window/sdl_window.h"
#include "host/window/settings.h"
#include "host/window/window_frontend.h"
#include "shell/shell.h"
#include "state/state.h"
#include "tests/host/window/sdl_test_env.h"
#include "tests/support/program_loop.h"
#include "tests/support/temp_drives.h"

namespace vistrell::host {
namespace {

struct SeenKey {
  uint16_t code;
  bool shift, ctrl; // as service 145 answered during the key
};

// What the test window procedure saw.
struct Seen {
  std::vector<SeenKey> keys;
  int closes = 0;
  int hand_overs = 0;
  bool hand_over_on_home = false;
  std::function<void()> during_hand_over; // runs a little after the hand-over began
};
Seen* seen = nullptr;
Machine* running = nullptr;

int32_t test_proc(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam, int32_t,
                  int32_t) {
  if (message == MSG_KEY_DOWN && seen) {
    seen->keys.push_back(
        {wparam, shell_get_key_state(KEY_SHIFT) != 0, shell_get_key_state(KEY_CTRL) != 0});
    if (wparam == KEY_HOME && seen->hand_over_on_home) {
      if (running && seen->during_hand_over)
        running->at_time(running->shell().now_ms() + 30, seen->during_hand_over);
      shell_call_141();
      ++seen->hand_overs;
      shell_post_quit(); // this test ends here
    }
    return 0;
  }
  if (message == MSG_CLOSE && seen) ++seen->closes;
  if (message == MSG_DESTROY) {
    shell_post_quit();
    return 0;
  }
  return shell_default_procedure(window, message, wparam, lparam);
}

WindowOptions scaled(int scale, Aspect aspect = Aspect::square, Tint tint = Tint::grey) {
  WindowOptions o;
  o.scale = scale;
  o.aspect = aspect;
  o.tint = tint;
  return o;
}

int16_t test_entry(int16_t /*argc*/, char** /*argv*/) {
  if (vistrell::test::create_test_window(*running, test_proc) == 0) return 1;
  vistrell::test::run_loop(*running);
  return 7;
}

class WindowTest : public ::testing::Test {
protected:
  void open(WindowOptions options = {}, MachineOptions mo = {}) {
    std::string error;
    auto frontend = make_window_frontend(options, &error);
    ASSERT_TRUE(frontend) << error;
    window = dynamic_cast<WindowFrontend*>(frontend.get());
    ASSERT_NE(window, nullptr);
    mo.frontend = std::move(frontend);
    mo.text = false;
    machine = Machine::create(std::move(mo), &error);
    ASSERT_TRUE(machine) << error;
    seen_here = Seen{};
    seen = &seen_here;
  }
  void TearDown() override {
    seen = nullptr;
    running = nullptr;
    machine.reset();
  }

  void push_key(SDL_Keycode key, uint16_t mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }

  // Runs the loop in short spans until `done` holds (at most a few seconds:
  // the first pumps of a fresh window may take a while).
  template <class Done> void run_until(Done done) {
    for (int i = 0; i < 200 && !done(); ++i)
      vistrell::test::run_loop_for(*machine, 20);
    ASSERT_TRUE(done());
  }
  void run_until_keys(std::size_t n) {
    run_until([&] { return seen_here.keys.size() >= n; });
    vistrell::test::run_loop_for(*machine, 20); // and nothing more comes
    EXPECT_EQ(seen_here.keys.size(), n);
  }

  // Levels of the window's pixels, checked against the panel.
  void expect_frame_matches(const uint8_t* screen, Tint tint, int rows_per_row) {
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    ASSERT_TRUE(window->read_frame(argb, w, h));
    const int s = window->scale();
    ASSERT_EQ(w, screen_width * s);
    ASSERT_EQ(h, screen_height * rows_per_row * s);
    const Palette p = palette_of(tint);
    std::size_t wrong = 0;
    int first_x = -1, first_y = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((argb[static_cast<std::size_t>(y * w + x)] | 0xFF000000u) !=
            p[level_at(screen, x / s, y / (s * rows_per_row))]) {
          if (wrong++ == 0) first_x = x, first_y = y;
        }
    EXPECT_EQ(wrong, 0u) << "first wrong window pixel " << first_x << "," << first_y;
  }

  std::unique_ptr<Machine> machine;
  WindowFrontend* window = nullptr;
  Seen seen_here;
};

void draw_pattern(uint8_t* screen) {
  for (std::size_t i = 0; i < screen_bytes; ++i)
    screen[i] = static_cast<uint8_t>((i * 131u) ^ (i >> 8));
}

TEST_F(WindowTest, PresentsThePanelAsScreenMemoryHoldsIt) {
  const struct {
    WindowOptions options;
    int rows_per_row;
  } table[] = {
      {scaled(1), 1},
      {scaled(2, Aspect::tall, Tint::lcd), 2},
  };
  for (const auto& row : table) {
    open(row.options);
    draw_pattern(machine->screen());
    ASSERT_NE(vistrell::test::create_test_window(*machine, test_proc), 0);
    vistrell::test::run_loop_for(*machine, 40);
    EXPECT_GE(window->presented_frames(), 1u);
    expect_frame_matches(machine->screen(), *row.options.tint, row.rows_per_row);

    // A change shows in a later frame; an unchanged screen is not presented again.
    machine->screen()[0] = static_cast<uint8_t>(~machine->screen()[0]);
    const uint64_t before = window->presented_frames();
    vistrell::test::run_loop_for(*machine, 3 * window->frame_interval_ms());
    EXPECT_EQ(window->presented_frames(), before + 1);
    expect_frame_matches(machine->screen(), *row.options.tint, row.rows_per_row);
    vistrell::test::run_loop_for(*machine, 3 * window->frame_interval_ms());
    EXPECT_EQ(window->presented_frames(), before + 1);
    TearDown();
  }
}

TEST_F(WindowTest, KeysArriveWithTheirCodesAndTheKeyState) {
  open(scaled(1));
  ASSERT_NE(vistrell::test::create_test_window(*machine, test_proc), 0);
  const struct {
    SDL_Keycode key;
    uint16_t mod;     // in the event and in SDL's keyboard state
    uint16_t code;    // what the window procedure gets
    bool shift, ctrl; // what service 145 answers
  } table[] = {
      {SDLK_RETURN, KMOD_NONE, 0x0D, false, false},
      {SDLK_ESCAPE, KMOD_NONE, 0x1B, false, false},
      {SDLK_PAGEDOWN, KMOD_NONE, 0x22, false, false},
      {SDLK_LEFT, KMOD_NONE, 0x25, false, false},
      {SDLK_F3, KMOD_LSHIFT, 0x72, true, false},
      {SDLK_F10, KMOD_RCTRL, 0x79, false, true},
      {SDLK_3, KMOD_LSHIFT | KMOD_LCTRL, 0x72, true, true},
      {SDLK_t, KMOD_NONE, 0x12, false, false},
  };
  for (const auto& row : table) {
    seen_here.keys.clear();
    SDL_SetModState(static_cast<SDL_Keymod>(row.mod));
    push_key(row.key, row.mod);
    run_until_keys(1);
    ASSERT_EQ(seen_here.keys.size(), 1u) << SDL_GetKeyName(row.key);
    EXPECT_EQ(seen_here.keys[0].code, row.code) << SDL_GetKeyName(row.key);
    EXPECT_EQ(seen_here.keys[0].shift, row.shift) << SDL_GetKeyName(row.key);
    EXPECT_EQ(seen_here.keys[0].ctrl, row.ctrl) << SDL_GetKeyName(row.key);
  }
  SDL_SetModState(KMOD_NONE);

  // Unbound keys send nothing; a held arrow repeats, a held function key does not.
  seen_here.keys.clear();
  push_key(SDLK_z);
  push_key(SDLK_F1, KMOD_NONE, true);
  push_key(SDLK_DOWN, KMOD_NONE, true);
  run_until_keys(1);
  ASSERT_EQ(seen_here.keys.size(), 1u);
  EXPECT_EQ(seen_here.keys[0].code, KEY_DOWN);
}

TEST_F(WindowTest, AltAloneSendsTheTitleKeyAltWithAnotherKeyDoesNot) {
  open(scaled(1));
  ASSERT_NE(vistrell::test::create_test_window(*machine, test_proc), 0);
  auto event = [](Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  };
  event(SDL_KEYDOWN, SDLK_LALT);
  event(SDL_KEYUP, SDLK_LALT);
  event(SDL_KEYDOWN, SDLK_LALT);
  event(SDL_KEYDOWN, SDLK_TAB);
  event(SDL_KEYUP, SDLK_TAB);
  event(SDL_KEYUP, SDLK_LALT);
  run_until_keys(1);
  ASSERT_EQ(seen_here.keys.size(), 1u);
  EXPECT_EQ(seen_here.keys[0].code, KEY_TITLE);
}

TEST_F(WindowTest, KeyMapFileRebindsAndABadOneIsOneLine) {
  const vistrell::test::TempDrives temp("vistrell_window_keymap");
  const auto file = temp.root() / "keymap.txt";
  { std::ofstream(file) << "# Q resumes, Return does nothing\nQ = ENTER\nReturn = NONE\n"; }
  WindowOptions options = scaled(1);
  options.keymap = file;
  open(options);
  ASSERT_NE(vistrell::test::create_test_window(*machine, test_proc), 0);
  push_key(SDLK_RETURN);
  push_key(SDLK_q);
  run_until_keys(1);
  ASSERT_EQ(seen_here.keys.size(), 1u);
  EXPECT_EQ(seen_here.keys[0].code, KEY_ENTER);
  TearDown();

  { std::ofstream(file) << "Q = ENTER\n\nQ ENTER\n"; }
  std::string error;
  EXPECT_EQ(make_window_frontend(options, &error), nullptr);
  EXPECT_EQ(error, "keymap " + file.string() + ":3: expected \"KEY = TARGET\"");
}

TEST_F(WindowTest, OnlyOneWindowAtATime) {
  open(scaled(1));
  std::string error;
  EXPECT_EQ(make_window_frontend(scaled(1), &error), nullptr);
  EXPECT_EQ(error, "a window is already open");
}

TEST_F(WindowTest, HandOverShowsTheShellScreenUntilAKey) {
  open(scaled(1));
  seen_here.hand_over_on_home = true;
  draw_pattern(machine->screen());
  ASSERT_NE(vistrell::test::create_test_window(*machine, test_proc), 0);
  push_key(SDLK_HOME);
  bool checked = false;
  running = machine.get();
  const uint64_t frames_before = window->presented_frames();
  int tries = 0;
  seen_here.during_hand_over = [&] {
    // Wait for the window's next frame (the shell screen).
    if (window->presented_frames() <= frames_before + 1 && ++tries < 200) {
      machine->at_time(machine->shell().now_ms() + 20, seen_here.during_hand_over);
      return;
    }
    checked = true;
    EXPECT_TRUE(machine->shell().in_hand_over());
    EXPECT_EQ(window->title(), "the shell has the machine, any key returns - VISTRELL");
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    ASSERT_TRUE(window->read_frame(argb, w, h));
    // The host's own screen: light grey, the program's screen memory untouched.
    std::size_t light = 0;
    for (uint32_t px : argb)
      light += (px | 0xFF000000u) == palette_of(Tint::grey)[1];
    EXPECT_GT(light, argb.size() * 9 / 10);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_x;
    SDL_PushEvent(&e);
  };
  // One span long enough for all of it: the end of a span would end the
  // hand-over too. The procedure ends the loop after the hand-over.
  EXPECT_TRUE(vistrell::test::run_loop_for(*machine, 20000));
  EXPECT_EQ(seen_here.hand_overs, 1);
  EXPECT_FALSE(machine->shell().in_hand_over());
  // The key that brought the user back went nowhere else.
  ASSERT_EQ(seen_here.keys.size(), 1u);
  EXPECT_EQ(seen_here.keys[0].code, KEY_HOME);
  // The shell screen went to the window only.
  std::vector<uint8_t> expected(screen_bytes);
  draw_pattern(expected.data());
  EXPECT_EQ(std::memcmp(expected.data(), machine->screen(), screen_bytes), 0);
}

TEST_F(WindowTest, F12WritesASnapshotAndSaysWhere) {
  // A folder of this process's own: other runs of the tests may be taking snapshots too.
  const vistrell::test::TempDrives temp("vistrell_window_snapshots");
  const auto folder = temp.root();
  WindowOptions options = scaled(1);
  options.snapshot_folder = folder;
  open(options);
  ASSERT_NE(vistrell::test::create_test_window(*machine, test_proc), 0);
  push_key(SDLK_F12);
  push_key(SDLK_F12);
  auto files_in_folder = [&] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      EXPECT_EQ(entry.path().extension(), ".png");
      ++n;
    }
    return n;
  };
  run_until([&] { return files_in_folder() == 2; });
  EXPECT_TRUE(std::filesystem::exists(window->last_snapshot()));
  // The title tells for a moment, then says what it said before.
  const std::string name = std::filesystem::path(window->last_snapshot()).filename().string();
  EXPECT_EQ(window->title(), "snapshot " + name + " - VISTRELL");
  run_until([&] { return window->title() == "VISTRELL"; });
  EXPECT_TRUE(seen_here.keys.empty());
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgramWithItsExitValue) {
  open(scaled(1));
  running = machine.get();
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_EQ(machine->run(test_entry, {"TEST.EXE"}), 7);
  EXPECT_EQ(seen_here.closes, 1);
  EXPECT_FALSE(machine->shell().window_alive());
}

TEST_F(WindowTest, TonesQueueWithoutBlocking) {
  open(scaled(1));
  ASSERT_NE(vistrell::test::create_test_window(*machine, test_proc), 0);
  for (int i = 0; i < 40; ++i)
    shell_tone(static_cast<int16_t>(440 + i), 18);
  EXPECT_EQ(machine->shell().tones().size(), 40u);
}

// SDL's audio (its device watcher wakes every second) runs only from a
// tone until a silence after it, and starts again for the next tone.
TEST_F(WindowTest, SoundRunsOnlyFromAToneUntilASilence) {
  open(scaled(1));
  ASSERT_NE(vistrell::test::create_test_window(*machine, test_proc), 0);
  vistrell::test::run_loop_for(*machine, 20);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  for (int burst = 0; burst < 2; ++burst) {
    shell_tone(440, 2);
    EXPECT_TRUE(window->audio_device_open()) << burst;
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << burst;
    run_until([&] { return !window->audio_device_open(); });
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << burst;
  }
}

TEST_F(WindowTest, KeyOverlayShowsOverThePanelUntilTheNextKey) {
  std::string why;
  if (!TextRenderer::open(&why)) GTEST_SKIP() << "no font: " << why;
  open(scaled(1));
  draw_pattern(machine->screen());
  ASSERT_NE(vistrell::test::create_test_window(*machine, test_proc), 0);
  push_key(SDLK_SLASH, KMOD_LSHIFT); // "?" on most keyboards
  run_until([&] { return window->overlay_shown(); });
  vistrell::test::run_loop_for(*machine, 3 * window->frame_interval_ms());
  std::vector<uint32_t> argb;
  int w = 0, h = 0;
  ASSERT_TRUE(window->read_frame(argb, w, h));
  // Nearly black over most of the panel, with white text in it.
  const Palette grey = palette_of(Tint::grey);
  std::size_t dark = 0, white = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t px = argb[static_cast<std::size_t>(y * w + x)] | 0xFF000000u;
      dark += (px & 0xFFu) < 0x40 && level_at(machine->screen(), x, y) != 3;
      white += px == 0xFFFFFFFFu;
    }
  EXPECT_GT(dark, argb.size() / 2);
  EXPECT_GT(white, 1000u);
  (void)grey;
  // Drawn by the window alone: screen memory is as the program left it.
  std::vector<uint8_t> expected(screen_bytes);
  draw_pattern(expected.data());
  EXPECT_EQ(std::memcmp(expected.data(), machine->screen(), screen_bytes), 0);

  // The next key hides it and goes nowhere else; the key after it counts.
  push_key(SDLK_F3);
  run_until([&] { return !window->overlay_shown(); });
  vistrell::test::run_loop_for(*machine, 3 * window->frame_interval_ms());
  expect_frame_matches(machine->screen(), Tint::grey, 1);
  EXPECT_TRUE(seen_here.keys.empty());
  push_key(SDLK_F3);
  run_until_keys(1);
  EXPECT_EQ(seen_here.keys[0].code, 0x72);
}

TEST_F(WindowTest, QuitKeysCloseTheProgramAsClosingTheWindowDoes) {
  const vistrell::test::TempDrives temp("vistrell_window_quit");
  const auto file = temp.root() / "keymap.txt";
  { std::ofstream(file) << "Q = ENTER\n"; }
  const struct {
    SDL_Keycode key;
    uint16_t mod;
    bool q_rebound; // a key map takes Q: only Ctrl+Q quits
  } table[] = {
      {SDLK_q, KMOD_NONE, false},
      {SDLK_q, KMOD_LCTRL, false},
      {SDLK_q, KMOD_RCTRL, true},
  };
  for (const auto& row : table) {
    WindowOptions options = scaled(1);
    if (row.q_rebound) options.keymap = file;
    open(options);
    running = machine.get();
    if (row.q_rebound) push_key(SDLK_q); // sends Enter, does not quit
    push_key(row.key, row.mod);
    EXPECT_EQ(machine->run(test_entry, {"TEST.EXE"}), 7);
    EXPECT_EQ(seen_here.closes, 1);
    EXPECT_EQ(seen_here.keys.size(), row.q_rebound ? 1u : 0u);
    TearDown();
  }
}

// Runs the program itself in the window and takes each step once its
// condition holds (looked at every 20 ms); then closes the window.
struct Step {
  std::string what;
  std::function<bool()> ready;
  std::function<void()> act;
};

TEST_F(WindowTest, TitleSaysWhatPlaysItsSlotAndWhetherItWaits) {
  vistrell::test::TempDrives drives("vistrell_window_title");
  drives.write_text('A', "DATA/VISTRELL/VISTRELL.TXT", {"A:\\S\\ONE.TXT", "A:\\S\\二.TXT"});
  drives.write_text('A', "S/ONE.TXT", {"-c 2", "-k"});  // waits for a key
  drives.write_text('A', "S/二.TXT", {"-c 1", "-600"}); // a minute's wait on the timer
  drives.write_memory('D', 10, 0);                      // no title screen
  MachineOptions mo;
  mo.drives = {{'A', drives.drive('A')}, {'D', drives.drive('D')}};
  reset_program_state();
  open(scaled(1), std::move(mo));
  const auto title_is = [&](const std::string& t) {
    return [this, t] { return window->title() == t; };
  };
  const auto key = [&](SDL_Keycode k, uint16_t mod = KMOD_NONE) {
    return [this, k, mod] { push_key(k, mod); };
  };
  std::vector<Step> steps = {
      {"paused first movie", title_is("ONE.TXT (F1, paused) - VISTRELL"), key(SDLK_F2)},
      {"second movie playing", title_is("二.TXT (F2) - VISTRELL"), key(SDLK_F4, KMOD_LSHIFT)},
      // Shift+F4 is an empty slot: the program falls back to the first.
      {"back to the first", title_is("ONE.TXT (F1, paused) - VISTRELL"), key(SDLK_HOME)},
      {"shell", title_is("the shell has the machine, any key returns - ONE.TXT (F1) - VISTRELL"),
       key(SDLK_x)},
      {"back from the shell", title_is("ONE.TXT (F1, paused) - VISTRELL"), [] {}},
  };
  std::size_t next = 0;
  const uint64_t give_up = 15000;
  std::function<void()> poll = [&] {
    if (next < steps.size() && steps[next].ready()) steps[next++].act();
    if (next == steps.size() || machine->shell().now_ms() > give_up) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
      return;
    }
    machine->at_time(machine->shell().now_ms() + 20, poll);
  };
  machine->at_time(20, poll);
  EXPECT_EQ(machine->run(vistrell_main, {"A:\\VISTR10.EXE"}), 0);
  EXPECT_EQ(next, steps.size()) << "stuck at \"" << (next < steps.size() ? steps[next].what : "")
                                << "\", title " << window->title();
}

TEST_F(WindowTest, SettingsChangedInTheWindowAreKeptAndOptionsOverrideThem) {
  vistrell::test::TempDrives folder("vistrell_window_settings");
  const auto file = folder.root() / "vistrell" / "settings"; // its folder is made on writing
  WindowOptions options;
  options.settings_file = file;
  const auto press = [&](std::initializer_list<SDL_Keycode> keys) {
    ASSERT_NE(vistrell::test::create_test_window(*machine, test_proc), 0);
    for (const SDL_Keycode k : keys)
      push_key(k);
    vistrell::test::run_loop_for(*machine, 200);
  };

  open(options);
  EXPECT_EQ(window->scale(), 1); // nothing remembered yet
  press({SDLK_EQUALS, SDLK_c, SDLK_r, SDLK_F11, SDLK_F11});
  SDL_Event moved{};
  moved.type = SDL_WINDOWEVENT;
  moved.window.event = SDL_WINDOWEVENT_MOVED;
  moved.window.data1 = 40;
  moved.window.data2 = 50;
  SDL_PushEvent(&moved);
  vistrell::test::run_loop_for(*machine, 100);
  TearDown();
  WindowSettings read;
  std::string error;
  ASSERT_TRUE(read_settings(file, &read, &error)) << error;
  WindowSettings expected{2, Aspect::tall, Tint::lcd, false, 40, 50};
  EXPECT_EQ(read, expected) << settings_text(read);

  // Read back at the next start: the same view, at the same place.
  open(options);
  EXPECT_EQ(window->settings_now(), expected) << settings_text(window->settings_now());
  int x = 0, y = 0;
  SDL_GetWindowPosition(window->sdl_window(), &x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 50);
  TearDown();

  // Options win for their run and are not written back; what the user
  // changes in the window is, and only that.
  options.scale = 1;
  options.tint = Tint::grey;
  open(options);
  EXPECT_EQ(window->scale(), 1);
  EXPECT_EQ(window->settings_now().tint, Tint::grey);
  EXPECT_EQ(window->settings_now().aspect, Aspect::tall);
  press({SDLK_r});
  TearDown();
  ASSERT_TRUE(read_settings(file, &read, &error)) << error;
  expected.aspect = Aspect::square;
  EXPECT_EQ(read, expected) << settings_text(read);
}

TEST_F(WindowTest, FullscreenAndBackPutsThePanelWhereItWas) {
  open(scaled(1, Aspect::tall));
  SDL_Window* w = window->sdl_window();
  int min_w = 0, min_h = 0;
  SDL_GetWindowMinimumSize(w, &min_w, &min_h);
  EXPECT_EQ(min_w, 640); // the panel at scale 1
  EXPECT_EQ(min_h, 480);
  SDL_SetWindowPosition(w, 30, 40);
  ASSERT_NE(vistrell::test::create_test_window(*machine, test_proc), 0);
  const auto fullscreen = [w] {
    return (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  };
  push_key(SDLK_F11);
  run_until(fullscreen);
  push_key(SDLK_F11);
  run_until([&] { return !fullscreen(); });
  // No window manager here to put it back: the window does.
  int width = 0, height = 0, x = 0, y = 0;
  SDL_GetWindowSize(w, &width, &height);
  SDL_GetWindowPosition(w, &x, &y);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
}

} // namespace
} // namespace vistrell::host

namespace vistrell::host {
namespace {

// Sets an environment variable (or removes it) for one scope.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(WindowFactory, WithoutADisplaySaysSoInOneLine) {
  const ScopedEnv no_driver("SDL_VIDEODRIVER", nullptr);
  const ScopedEnv no_x("DISPLAY", nullptr);
  const ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  std::string error;
  EXPECT_EQ(make_window_frontend(WindowOptions{}, &error), nullptr);
  EXPECT_EQ(error.rfind("no display", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

} // namespace
} // namespace vistrell::host
