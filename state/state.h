// The program's shared state: plain globals, all zero at start unless an
// initial value is given. The image store's own globals live in
// images/image_store.h.
#pragma once

#include <cstdint>

struct dos_file;

enum : uint16_t {
  LIST_PATH_BYTES = 40, // list_path buffer
  PATH_BYTES = 82       // script_path and aux_path buffers (81 bytes and the zero)
};

extern const char app_name[9];       // "VISTRELL": class and window name, list and memory file base
extern const int16_t screen_rect[4]; // 0, 0, 639, 239: the window's rectangle
extern int16_t device_level;         // device level while the program holds the machine; initial 2
extern int16_t saved_device_level;   // level found at start, restored at hand-overs and exit
extern uint16_t instance;            // from service 97
extern uint16_t main_window;         // from service 6; 0 until the window exists
extern uint16_t shell_handle;        // from service 128
extern dos_file* script_file;        // the current script, or nullptr
extern int16_t paused;               // the player does not advance
extern int16_t tick_on_its_way;      // a posted tick not yet handled: the one chain of ticks
extern uint16_t timer_armed;         // 1 while the player's timer (identifier 1) runs
extern int16_t busy;                 // a hand-over to the shell is running
extern int16_t battery_shown;        // draw the battery indicator
extern int16_t title_pending;        // show the title screen once (new version)
extern int16_t title_shown;          // the title screen is up
extern int16_t view_x;               // picture column of the viewport's left edge
extern int16_t view_y;               // picture row of the viewport's top edge
extern int16_t span_w;               // width of the scrollable span
extern int16_t span_h;               // height of the scrollable span
extern int16_t left_bound;           // span, picture coordinates, right and bottom exclusive
extern int16_t top_bound;
extern int16_t right_bound;
extern int16_t bottom_bound;
extern uint16_t wrap_flags;             // bit 0 horizontal wrap, bit 1 vertical wrap
extern int16_t auto_dx;                 // automatic scroll step per timer message, x
extern int16_t auto_dy;                 // automatic scroll step per timer message, y
extern int16_t auto_x_steps;            // automatic steps left, x
extern int16_t auto_y_steps;            // automatic steps left, y
extern uint16_t auto_interval;          // milliseconds between automatic steps
extern int16_t slot_index;              // current slot, 0-39
extern int16_t version;                 // version x 10, from the program's file name
extern int16_t alt_edition;             // 1 when running as the ZEMRA edition
extern uint16_t status;                 // 0 ok, 1 out of memory, 2 read failure, 3 format wrong
extern int32_t read_error;              // detail number of a read failure
extern char list_path[LIST_PATH_BYTES]; // path of the movie list, empty when none
extern char script_path[PATH_BYTES];    // path of the current slot's script
extern char aux_path[PATH_BYTES];       // the path or line that failed, for the status screen
extern int16_t script_dir_end;          // index of the last "\" or ":" in script_path, -1 none
extern int32_t section_pos;             // byte offset of the last picture line shown

// Puts every global back to its initial value (tests run the program
// several times in one process; the device starts each run fresh).
void reset_program_state();
