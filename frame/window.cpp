// The program's one window procedure: the tick chain that runs the script
// a line at a time, the key commands (panning, movie choice, sections,
// resume, title screen, hand-overs to the shell) and the window's life.
#include "frame/window.h"

#include <cstdint>
#include <cstring>

#include "device/arith.h"
#include "device/platform.h"
#include "display/battery.h"
#include "display/paint.h"
#include "display/screen.h"
#include "player/movie_list.h"
#include "player/script.h"
#include "player/section.h"
#include "shell/shell.h"
#include "state/state.h"

#include "device/forbidden.h"

namespace {

enum : int16_t {
  VIEW_WIDTH = 640,
  VIEW_HEIGHT = 240,
  STEP_X = 4,      // horizontal arrow step
  STEP_Y = 1,      // vertical arrow step
  SHIFT_STEP = 40, // arrow step with Shift, on a span wider (taller) than this
  LOWEST_POSITION = -10000,
  HIGHEST_POSITION = 10000,
  WINDOW_WORD_156 = 0x700
};

enum : uint16_t { WRAP_X = 1, WRAP_Y = 2 }; // bits of wrap_flags

// Queues a tick for window unless one is already on its way, so that the
// ticks form one chain however often a key resumes the player; 0 when the
// shell refuses it.
int16_t post_tick(uint16_t window) {
  if (tick_on_its_way != 0) return 1;
  const int16_t posted = shell_post_message(window, tick_message, 0, 0);
  if (posted != 0) tick_on_its_way = 1;
  return posted;
}

// Queues a repaint for window; the result is not needed.
void post_repaint(uint16_t window) { shell_post_message(window, MSG_PAINT, 0, 0); }

// Takes the machine back from the shell: switch 178 on, then the program's level.
void take_machine_back() {
  shell_switch_178(1);
  shell_set_device_level(device_level);
}

// Gives the machine to the shell: the level found at start, then switch 178 off.
void give_machine_away() {
  shell_set_device_level(saved_device_level);
  shell_switch_178(0);
}

// Hides the title screen if it is up, taking the machine back and asking
// for a repaint.
void dismiss_title(uint16_t window) {
  if (title_shown == 0) return;
  title_shown = 0;
  take_machine_back();
  post_repaint(window);
}

// Stops any automatic scroll (a running timer is left alone).
void stop_auto_scroll() {
  auto_x_steps = auto_y_steps = 0;
  auto_dx = auto_dy = 0;
  auto_interval = 0;
}

// Resume: un-pause, hide the title, or else stop the automatic scroll.
void resume(uint16_t window) {
  if (paused != 0) {
    paused = 0;
    post_tick(main_window);
  }
  if (title_shown != 0) {
    title_shown = 0;
    take_machine_back();
    post_repaint(window);
  } else {
    stop_auto_scroll();
  }
}

// Applies the outer limits of any position.
int16_t final_limit(int16_t v) {
  if (v < LOWEST_POSITION) return LOWEST_POSITION;
  if (v > HIGHEST_POSITION) return HIGHEST_POSITION;
  return v;
}

// Moves a position down the axis (Left, Up) by step within [low, high):
// free move, timer move, wrap (with the Left cut to a multiple of 4), clamp.
int16_t move_back(int16_t v, int16_t step, int16_t low, int16_t high, bool from_timer, bool wrap,
                  bool cut_to_4) {
  if (sub16(v, step) >= low) {
    v = sub16(v, step);
  } else if (from_timer) {
    v = sub16(v, step);
  } else if (wrap) {
    v = sub16(v, step);
    if (v < low) v = add16(v, sub16(high, low));
    if (cut_to_4) v = trunc4_16(v);
  } else {
    v = low;
  }
  return final_limit(v);
}

// Moves a position up the axis (Right, Down) by step, the viewport being
// `view` long, within [low, high): free move, timer move, wrap, clamp.
int16_t move_forward(int16_t v, int16_t step, int16_t view, int16_t low, int16_t high,
                     bool from_timer, bool wrap) {
  if (add16(add16(v, view), step) < high) {
    v = add16(v, step);
  } else if (from_timer) {
    v = add16(v, step);
  } else if (wrap) {
    v = add16(v, step);
    if (v >= high) v = sub16(v, sub16(high, low));
  } else {
    v = sub16(high, view);
  }
  return final_limit(v);
}

// An arrow key: pans view_x or view_y and asks for a repaint when the
// position moved and no automatic scroll of that axis runs. The step is
// the automatic step of the axis while one is set, else 40 with Shift on a
// span wider than 40, else the axis's key step.
void arrow_key(uint16_t window, uint16_t key, bool shift, bool from_timer) {
  const bool horizontal = key == KEY_LEFT || key == KEY_RIGHT;
  int16_t& view = horizontal ? view_x : view_y;
  const int16_t auto_step = horizontal ? auto_dx : auto_dy;
  const int16_t span = horizontal ? span_w : span_h;
  const int16_t low = horizontal ? left_bound : top_bound;
  const int16_t high = horizontal ? right_bound : bottom_bound;
  const bool wrap = (wrap_flags & (horizontal ? WRAP_X : WRAP_Y)) != 0;
  const int16_t step = auto_step != 0                 ? abs16(auto_step)
                       : (shift && span > SHIFT_STEP) ? int16_t{SHIFT_STEP}
                       : horizontal                   ? int16_t{STEP_X}
                                                      : int16_t{STEP_Y};
  const int16_t before = view;
  if (key == KEY_LEFT || key == KEY_UP) {
    view = move_back(view, step, low, high, from_timer, wrap, /*cut_to_4=*/horizontal);
  } else {
    view = move_forward(view, step, horizontal ? int16_t{VIEW_WIDTH} : int16_t{VIEW_HEIGHT}, low,
                        high, from_timer, wrap);
  }
  const int16_t axis_steps = horizontal ? auto_x_steps : auto_y_steps;
  if (view != before && axis_steps == 0) post_repaint(window);
}

// F1-F10: turns the battery indicator off and, with a movie list, stops the
// player and opens the script of the chosen slot (Shift +10, Ctrl +20),
// falling back to slot 0 when the slot is empty.
void function_key(uint16_t window, uint16_t key, bool shift, bool ctrl) {
  battery_shown = 0;
  if (list_path[0] == '\0') return;

  if (timer_armed != 0) shell_kill_timer(main_window, PLAYER_TIMER);
  timer_armed = 0;
  paused = 0;
  stop_auto_scroll();

  if (script_file != nullptr) file_close(script_file);
  script_file = nullptr;

  slot_index = low16s(key - KEY_F1 + (shift ? 10 : 0) + (ctrl ? 20 : 0));
  read_list_entry(slot_index);
  if (script_path[0] == '\0') {
    slot_index = 0;
    read_list_entry(0);
  }
  if (script_path[0] != '\0') script_file = file_open(script_path, "r");
  aux_path[0] = '\0';

  if (script_file != nullptr) {
    post_tick(main_window);
  } else {
    std::memcpy(aux_path, script_path, PATH_BYTES);
    aux_path[PATH_BYTES - 1] = '\0';
    post_repaint(window);
    error_tone();
    error_tone();
  }
}

// Esc: hands the machine to the shell through service 103 and takes it
// back; the screen is greyed first and repainted after.
void hand_over_103(uint16_t window) {
  busy = 1;
  fill_screen(1);
  shell_call_133();
  give_machine_away();
  if (shell_window_call_103(window, 0, 0, 0) == 0) error_tone();
  take_machine_back();
  shell_call_132();
  busy = 0;
  post_repaint(window);
}

// Home: hands the machine to the shell through service 141 and takes it back.
void hand_over_141(uint16_t window) {
  busy = 1;
  give_machine_away();
  shell_call_141();
  take_machine_back();
  busy = 0;
  post_repaint(window);
}

// Key down: the key commands; keys without a command go to the shell's
// default handling, whose result is returned. Keys are lost during a
// hand-over.
int32_t key_down(uint16_t window, uint16_t key, int32_t lparam, int16_t from_timer) {
  if (busy != 0) return 0;
  const bool shift = shell_get_key_state(KEY_SHIFT) != 0;
  const bool ctrl = shell_get_key_state(KEY_CTRL) != 0;

  if (key >= KEY_LEFT && key <= KEY_DOWN) {
    arrow_key(window, key, shift, from_timer != 0);
    dismiss_title(window);
  } else if (key >= KEY_F1 && key <= KEY_F10) {
    function_key(window, key, shift, ctrl);
    dismiss_title(window);
  } else if (key == KEY_ENTER) {
    resume(window);
  } else if (key == KEY_PAGE_UP || key == KEY_PAGE_DOWN) {
    if (script_file != nullptr) {
      const uint16_t mode = low16u((key == KEY_PAGE_DOWN ? 1 : 0) + (shift ? 0x10 : 0));
      if (seek_section(script_file, mode) == 0) resume(window);
    }
  } else if (key == KEY_TITLE) {
    if (list_path[0] != '\0') {
      title_shown = title_shown != 0 ? int16_t{0} : int16_t{1};
      if (title_shown != 0)
        give_machine_away();
      else
        take_machine_back();
      post_repaint(window);
    }
  } else if (key == KEY_ESC) {
    if (list_path[0] != '\0') hand_over_103(window);
  } else if (key == KEY_HOME) {
    hand_over_141(window);
  } else {
    return shell_default_procedure(window, MSG_KEY_DOWN, key, lparam);
  }
  return 0;
}

// One automatic-scroll step per axis through synthetic arrow keys, re-arming
// the timer while steps are left, and a viewport copy when the view moved.
void automatic_step(uint16_t window) {
  const int16_t before_x = view_x;
  const int16_t before_y = view_y;
  if (auto_x_steps > 0) {
    window_procedure(window, MSG_KEY_DOWN, auto_dx < 0 ? KEY_LEFT : KEY_RIGHT, 0, 1);
    auto_x_steps = sub16(auto_x_steps, 1);
    if (auto_x_steps == 0) auto_dx = 0;
  }
  if (auto_y_steps > 0) {
    window_procedure(window, MSG_KEY_DOWN, auto_dy < 0 ? KEY_UP : KEY_DOWN, 0, 1);
    auto_y_steps = sub16(auto_y_steps, 1);
    if (auto_y_steps == 0) auto_dy = 0;
  }
  if (auto_x_steps > 0 || auto_y_steps > 0) {
    timer_armed = 1;
    if (shell_set_timer(main_window, PLAYER_TIMER, auto_interval) == 0) timer_armed = 0;
  }
  if (view_x != before_x || view_y != before_y) draw_viewport(view_x, view_y, wrap_flags);
}

// The tick (posted tick or the player's timer message): one script line, or
// the end of a wait, or one automatic-scroll step; then the next tick unless
// the timer runs. Nothing happens while no script is open.
void tick(uint16_t window, uint16_t message, uint16_t timer_id) {
  if (script_file == nullptr) return;
  if (busy != 0) {
    if (timer_armed == 0) post_tick(main_window);
    return;
  }
  if (battery_shown != 0) draw_battery_indicator();
  if (title_shown == 0) {
    if (timer_armed == 0 && paused == 0) {
      if (run_script_line(script_file) != 0) paused = 1;
    } else if (message == MSG_TIMER && timer_id == timer_armed) {
      shell_kill_timer(window, timer_armed);
      timer_armed = 0;
      if (auto_x_steps > 0 || auto_y_steps > 0) automatic_step(window);
    }
  }
  if (timer_armed == 0) post_tick(main_window);
}

// The create message: the window word, then the first tick of the chain
// (to the window given, as main_window is not known yet).
void create(uint16_t window) {
  shell_window_word_156(window, WINDOW_WORD_156);
  if (post_tick(window) == 0) error_tone();
}

} // namespace

// Handles one message of the program's window: 0 for what it handles
// itself, the shell's default result for what it passes on.
int32_t window_procedure(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam,
                         int16_t from_timer) {
  switch (message) {
  case MSG_CREATE:
    create(window);
    return 0;
  case MSG_DESTROY:
    shell_detach_129(shell_handle);
    shell_post_quit();
    return 0;
  case MSG_PAINT:
    return paint_window(window);
  case MSG_CLOSE:
    shell_destroy_window(window);
    return 0;
  case MSG_KEY_DOWN:
    return key_down(window, wparam, lparam, from_timer);
  case MSG_COMMAND:
    return 0;
  case MSG_TIMER:
  case tick_message:
    if (message == tick_message) tick_on_its_way = 0; // the chain's tick has arrived
    tick(window, message, wparam);
    return 0;
  case MSG_SHELL_503:
    return wparam == 0 ? shell_default_procedure(window, message, wparam, lparam) : 0;
  case MSG_SHELL_505:
    return wparam == 9 ? shell_default_procedure(window, message, wparam, lparam) : 0;
  default:
    return shell_default_procedure(window, message, wparam, lparam);
  }
}
