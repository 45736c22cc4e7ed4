/*
 * Defines the program's shared globals with their start values and can put those values back in
 * one call. Other code reads and writes them directly through the extern declarations, with no
 * locking or change notice. Each start value stands twice, in the definition and in the reset, so
 * the two have to be changed together.
 */
#include "state/state.h"

#include <cstring>

#include "device/forbidden.h"

// Eight letters and the closing zero; a longer name needs a new size here and in the header.
const char app_name[9] = "VISTRELL";
const int16_t screen_rect[4] = {0, 0, 639, 239};
int16_t device_level = 2;
int16_t saved_device_level = 0;
uint16_t instance = 0;
uint16_t main_window = 0;
uint16_t shell_handle = 0;
dos_file* script_file = nullptr;
int16_t paused = 0;
int16_t tick_on_its_way = 0;
uint16_t timer_armed = 0;
int16_t busy = 0;
int16_t battery_shown = 0;
int16_t title_pending = 0;
int16_t title_shown = 0;
int16_t view_x = 0;
int16_t view_y = 0;
int16_t span_w = 0;
int16_t span_h = 0;
int16_t left_bound = 0;
int16_t top_bound = 0;
int16_t right_bound = 0;
int16_t bottom_bound = 0;
uint16_t wrap_flags = 0;
int16_t auto_dx = 0;
int16_t auto_dy = 0;
int16_t auto_x_steps = 0;
int16_t auto_y_steps = 0;
uint16_t auto_interval = 0;
int16_t slot_index = 0;
int16_t version = 0;
int16_t alt_edition = 0;
uint16_t status = 0;
int32_t read_error = 0;
char list_path[LIST_PATH_BYTES] = {};
char script_path[PATH_BYTES] = {};
char aux_path[PATH_BYTES] = {};
int16_t script_dir_end = 0;
int32_t section_pos = 0;

void reset_program_state() {
  device_level = 2;
  saved_device_level = 0;
  instance = main_window = shell_handle = 0;
  // Only forgets the pointer: a script still open has to be closed before the reset.
  script_file = nullptr;
  paused = busy = battery_shown = title_pending = title_shown = 0;
  tick_on_its_way = 0;
  timer_armed = 0;
  view_x = view_y = span_w = span_h = 0;
  left_bound = top_bound = right_bound = bottom_bound = 0;
  wrap_flags = 0;
  auto_dx = auto_dy = auto_x_steps = auto_y_steps = 0;
  auto_interval = 0;
  slot_index = version = alt_edition = 0;
  status = 0;
  read_error = 0;
  std::memset(list_path, 0, sizeof list_path);
  std::memset(script_path, 0, sizeof script_path);
  std::memset(aux_path, 0, sizeof aux_path);
  script_dir_end = 0;
  section_pos = 0;
}
