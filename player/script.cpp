// The script player: reads one line of the script per call and carries it
// out (a picture to show or a directive), leaving the view state, the
// automatic scroll, the timer and the error state for the window procedure
// and the screens.
#include "player/script.h"

#include <cstring>

#include "device/arith.h"
#include "device/platform.h"
#include "display/screen.h"
#include "images/bmp.h"
#include "images/image_store.h"
#include "player/scan.h"
#include "shell/shell.h"
#include "state/state.h"

#include "device/forbidden.h"

namespace {

enum : uint16_t {
  PLAYER_TIMER = 1,        // identifier of the player's timer
  PAINT_MESSAGE = 15,      // repaint message the status screen answers
  HOTSPOT_NAME_BYTES = 80, // a hotspot entry's name: 79 bytes and the zero
  HOTSPOT_NESTING = 8      // chosen files whose first line is a hotspot again
};

const int32_t FAR_DISTANCE = 2048000000; // squared distance no entry beats

int16_t hotspot_depth = 0; // hotspot directives now being carried out (0 between calls)

// The letter of a directive or option byte, case folded (bit 0x20 set).
uint8_t folded(char byte) { return static_cast<uint8_t>(static_cast<uint8_t>(byte) | 0x20u); }

// 1 for a space or a tab.
int16_t is_blank(char byte) { return (byte == ' ' || byte == '\t') ? 1 : 0; }

// Copies at most PATH_BYTES - 1 bytes of text into aux_path, zero terminated.
void show_in_aux(const char* text) {
  size_t n = 0;
  while (n < PATH_BYTES - 1 && text[n] != '\0') {
    aux_path[n] = text[n];
    ++n;
  }
  aux_path[n] = '\0';
}

// Starts the player's timer for ms milliseconds; timer_armed tells whether it runs.
void arm_timer(uint16_t ms) {
  timer_armed = 1;
  if (shell_set_timer(main_window, PLAYER_TIMER, ms) == 0) timer_armed = 0;
}

// Resolves name into dest and reports whether the whole of it fitted
// (0 fits; -1 dest holds only its first PATH_BYTES - 1 bytes).
int16_t resolve_fits(char* dest, const char* name) {
  size_t prefix = 0;
  const int16_t names_drive = (name[0] != '\0' && name[1] == ':') ? 1 : 0;
  if (!names_drive && name[0] != '\\' && script_dir_end >= 0) {
    prefix = static_cast<size_t>(script_dir_end) + 1;
    const size_t have = strnlen(script_path, PATH_BYTES - 1);
    if (prefix > have) prefix = have;
  }
  size_t n = 0;
  for (; n < prefix; ++n)
    dest[n] = script_path[n];
  for (size_t i = 0; name[i] != '\0'; ++i) {
    if (n >= PATH_BYTES - 1) {
      dest[n] = '\0';
      return -1;
    }
    dest[n++] = name[i];
  }
  dest[n] = '\0';
  return 0;
}

// One option word of a picture line (its letter decides; others are ignored).
void apply_picture_option(const char* word) {
  const uint8_t letter = folded(word[0]);
  const int16_t horizontal = (letter == 'x' || letter == 'h') ? 1 : 0;
  if (!horizontal && letter != 'y' && letter != 'v') return;
  const uint16_t wrap_bit = horizontal ? 1 : 2;
  if (folded(word[1]) == 'c') {
    if (horizontal)
      view_x = sub16(div16(span_w, 2), 320);
    else
      view_y = sub16(div16(span_h, 2), 120);
    if (word[2] == ':') wrap_flags = static_cast<uint16_t>(wrap_flags | wrap_bit);
  } else if (word[1] != '\0') {
    if (word[1] == ':') wrap_flags = static_cast<uint16_t>(wrap_flags | wrap_bit);
    int16_t value = 0;
    if (scan_number(word + 2, &value) >= 0) {
      if (letter == 'x') view_x = value;
      if (letter == 'y') view_y = value;
      if (letter == 'h') span_w = value;
      if (letter == 'v') span_h = value;
    }
  }
  if (letter == 'x') view_x = trunc4_16(view_x);
  if (letter == 'h') span_w = trunc4_16(span_w);
}

// A picture line of length > 0: loads, places and draws the picture.
// 0 shown; -3 the picture cannot be loaded (status screen queued).
int16_t run_picture_line(char* line, int32_t line_start) {
  wrap_flags = 0;
  view_x = view_y = span_w = span_h = 0;
  const int16_t name_end = word_end(line);
  const int16_t has_options = line[name_end] != '\0' ? 1 : 0;
  line[name_end] = '\0';
  int32_t result = 2; // a name too long to hold is a file that cannot be found
  if (resolve_fits(aux_path, line) == 0) result = load_picture(aux_path);
  read_error = result;
  if (result != 0) {
    if (result != 2) {
      if (result < 0) {
        read_error = -(result + 1); // the file position of the failed read
        status = 2;
      } else {
        read_error = 0;
        status = result == 1 ? 3 : 2; // 3: a BMP whose format is refused
      }
    }
    shell_post_message(main_window, PAINT_MESSAGE, 0, 0);
    error_tone();
    error_tone();
    return -3;
  }
  aux_path[0] = '\0';
  uint16_t width = 0;
  uint16_t height = 0;
  get_image_size(&width, &height);
  span_w = low16s(width);
  span_h = low16s(height);
  left_bound = 0;
  top_bound = 0;
  right_bound = span_w;
  bottom_bound = span_h;
  if (has_options) {
    int16_t p = add16(name_end, 1);
    for (;;) {
      p = add16(p, skip_blanks(line + p));
      if (line[p] == '\0') break;
      apply_picture_option(line + p);
      p = add16(p, word_end(line + p));
    }
  }
  const int16_t half_w = div16(right_bound, 2);
  const int16_t half_h = div16(bottom_bound, 2);
  left_bound = sub16(half_w, div16(span_w, 2));
  right_bound = add16(half_w, div16(span_w, 2));
  top_bound = sub16(half_h, div16(span_h, 2));
  bottom_bound = add16(half_h, div16(span_h, 2));
  draw_viewport(view_x, view_y, wrap_flags);
  section_pos = line_start;
  return 0;
}

// "-x" / "-y": sets up and starts the automatic scroll; 0 under way, -2 not.
int16_t run_auto_scroll(const char* line) {
  auto_dx = auto_dy = auto_x_steps = auto_y_steps = 0;
  auto_interval = 0;
  int16_t p = 1;
  for (;;) {
    p = add16(p, skip_blanks(line + p));
    if (line[p] == '\0') break;
    const char* word = line + p;
    const uint8_t letter = folded(word[0]);
    if (letter == 'x' || letter == 'y') {
      const uint16_t wrap_bit = letter == 'x' ? 1 : 2;
      if (word[1] == ':') wrap_flags = static_cast<uint16_t>(wrap_flags | wrap_bit);
      int16_t step = 0;
      int16_t count = 0;
      if (word[1] != '\0' && scan_pair(word + 2, &step, &count) == 2) {
        if (letter == 'x') {
          auto_dx = step;
          auto_x_steps = count;
        } else {
          auto_dy = step;
          auto_y_steps = count;
        }
      }
    } else {
      int16_t tenths = 0;
      if (scan_number(word, &tenths) >= 0) {
        if (tenths > 600) tenths = 600;
        auto_interval = low16u(int32_t{tenths} * 100);
      }
    }
    p = add16(p, word_end(word));
  }
  if ((auto_x_steps > 0 || auto_y_steps > 0) && auto_interval != 0) {
    arm_timer(auto_interval);
    if (timer_armed) return 0;
  }
  auto_dx = auto_dy = auto_x_steps = auto_y_steps = 0;
  auto_interval = 0;
  show_in_aux(line);
  return -2;
}

// Reads the next hotspot entry "x,y name"; 1 read whole, 0 not.
int16_t read_hotspot_entry(dos_file* file, int16_t* x, int16_t* y, char* name) {
  if (!read_file_number(file, x)) return 0;
  const int16_t comma = file_getc(file);
  if (comma != ',') {
    if (comma != FILE_EOF) file_ungetc(comma, file);
    return 0;
  }
  if (!read_file_number(file, y)) return 0;
  return read_file_word(file, name, HOTSPOT_NAME_BYTES) == 1 ? 1 : 0;
}

// "-h": runs the first line of the entry nearest to the viewport's centre.
// 0 done or nothing chosen; -2 no name, or a file that cannot be opened.
int16_t run_hotspot(const char* line) {
  const char* name = line + 2;
  name += skip_blanks(name);
  if (*name == '\0' || hotspot_depth >= HOTSPOT_NESTING) {
    show_in_aux(line);
    return -2;
  }
  if (resolve_fits(aux_path, name) != 0) return -2;
  dos_file* spots = file_open(aux_path, "r");
  if (spots == nullptr) return -2;
  char best_name[HOTSPOT_NAME_BYTES] = {};
  char entry_name[HOTSPOT_NAME_BYTES];
  int32_t best = FAR_DISTANCE;
  int16_t x = 0;
  int16_t y = 0;
  while (read_hotspot_entry(spots, &x, &y, entry_name)) {
    show_in_aux(entry_name);
    const int32_t dx = abs16(sub16(sub16(x, view_x), 320));
    const int32_t dy = abs16(sub16(sub16(y, view_y), 120));
    const int32_t d = add32(mul32(dy, dy), mul32(dx, dx));
    if (d < best) {
      best = d;
      std::memcpy(best_name, entry_name, sizeof best_name);
    }
  }
  file_close(spots);
  if (best_name[0] == '\0') {
    aux_path[0] = '\0'; // nothing chosen: no name is left for the status screen
    return 0;
  }
  if (resolve_fits(aux_path, best_name) != 0) return -2;
  dos_file* chosen = file_open(aux_path, "r");
  if (chosen == nullptr) return -2;
  // The chosen file is open: its name is no longer needed, and what the
  // status screen shows is left by the chosen line alone.
  aux_path[0] = '\0';
  ++hotspot_depth;
  if (run_script_line(chosen) == 0) paused = 1;
  --hotspot_depth;
  file_close(chosen);
  return 0;
}

// "-b": sounds the pairs of the line, or the default tone when none.
void run_tones(const char* line) {
  int16_t sounded = 0;
  int16_t p = 2;
  for (;;) {
    p = add16(p, skip_blanks(line + p));
    if (line[p] == '\0') break;
    int16_t pitch = 0;
    int16_t length = 0;
    if (scan_pair(line + p, &pitch, &length) != 2) break;
    shell_tone(pitch, length);
    sounded = 1;
    p = add16(p, word_end(line + p));
  }
  if (!sounded) error_tone();
}

// A directive line (first byte "-"); its result.
int16_t run_directive(const char* line) {
  const uint8_t letter = line[1] == '\0' ? uint8_t{0} : folded(line[1]);
  const char* args = line[1] == '\0' ? line + 1 : line + 2;
  int16_t n = 0;
  switch (letter) {
  case 'k': {
    paused = 1;
    const char mark = args[skip_blanks(args)];
    wrap_flags = mark == '-' ? 1 : mark == '|' ? 2 : mark == '+' ? 3 : 0;
    return 0;
  }
  case 'c':
    if (scan_number(args, &n) < 0 || n < 0 || n > 3) n = 1;
    fill_screen(n);
    return 0;
  case 'b':
    run_tones(line);
    return 0;
  case 'a':
    battery_shown = battery_shown ? 0 : 1;
    return 0;
  case 'x':
  case 'y':
    return run_auto_scroll(line);
  case 'p':
    if (scan_number(args, &n) >= 0) {
      device_level = n;
      shell_set_device_level(n);
    }
    return 0;
  case 'h':
    return run_hotspot(line);
  default:
    if (scan_number(line + 1, &n) < 0) n = 10;
    if (n > 600) n = 600;
    arm_timer(low16u(int32_t{n} * 100));
    return 0;
  }
}

} // namespace

// Reads and carries out one line of the script (rewinding it at its end);
// 0 done, -1 no script, -2 scroll or hotspot refused, -3 picture not loaded.
int16_t run_script_line(dos_file* script) {
  read_error = 0;
  if (status != 1) status = 0;
  if (script == nullptr) return -1;
  int32_t line_start = file_tell(script);
  if (line_start < 0) line_start = 0;
  char line[LINE_BUFFER_BYTES];
  if (file_gets(line, LINE_BUFFER_BYTES, script) == nullptr) {
    file_seek(script, 0, FILE_SEEK_SET);
    if (timer_armed) {
      shell_kill_timer(main_window, timer_armed);
      timer_armed = 0;
    }
    return 0;
  }
  const int16_t length = add16(strip_line_end(line), 1);
  if (line[0] == '-') return run_directive(line);
  if (length == 0) return 0;
  return run_picture_line(line, line_start);
}

// Writes name into dest (PATH_BYTES), joined to the script's folder when
// relative; cut to fit when too long.
void resolve_script_path(char* dest, const char* name) { (void)resolve_fits(dest, name); }

// Index of the first blank in text, or its length.
int16_t word_end(const char* text) {
  int32_t i = 0;
  while (text[i] != '\0' && !is_blank(text[i]))
    ++i;
  return low16s(i);
}

// Number of blanks at the start of text.
int16_t skip_blanks(const char* text) {
  int32_t i = 0;
  while (is_blank(text[i]))
    ++i;
  return low16s(i);
}

// Removes trailing CR and LF bytes; index of the last byte left, -1 none.
int16_t strip_line_end(char* line) {
  size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n'))
    line[--n] = '\0';
  return low16s(static_cast<int64_t>(n) - 1);
}
