// The program's entry function: start-up (device level, movie list and
// memory file, window class, image store, current script, window), the
// shell's message loop, and shut-down in the reverse order with the memory
// file written last but one.
#include "frame/main.h"

#include <cstdint>
#include <cstring>

#include "device/arith.h"
#include "device/platform.h"
#include "frame/window.h"
#include "images/image_store.h"
#include "player/movie_list.h"
#include "shell/shell.h"
#include "state/state.h"

#include "device/forbidden.h"

namespace {

enum : int16_t { START_FAILED = 255 }; // exit value when the class or window cannot be made
enum : uint16_t { SHOW_COMMAND = 5 };  // how the window is first shown

uint8_t shell_130_record[SHELL_130_RECORD_BYTES] = {}; // handed to service 130; the shell's own

// Closes the current script if one is open.
void close_script() {
  if (script_file != nullptr) file_close(script_file);
  script_file = nullptr;
}

} // namespace

// Passes a message from the shell to the window procedure as a real
// (not synthetic) message; the two extra values are not used.
int32_t window_callback(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam,
                        int32_t extra1, int32_t extra2) {
  (void)extra1;
  (void)extra2;
  return window_procedure(window, message, wparam, lparam, 0);
}

// Runs the program from start-up to shut-down. argv[0] is the program's own
// path. Returns 255 when the window class or the window cannot be made,
// else the first message parameter that the last message left.
int16_t vistrell_main(int16_t argc, char** argv) {
  (void)argc;
  saved_device_level = shell_set_device_level(device_level);
  open_movie_list(argv);
  instance = shell_get_instance();

  const window_class_record window_class = {window_callback, instance, 0, 0, app_name};
  if (shell_register_class(&window_class) == 0) {
    shell_release_instance(instance);
    shell_set_device_level(saved_device_level);
    return START_FAILED;
  }

  status = 1;
  script_file = nullptr;
  if (reserve_image_store() == 0) {
    status = 0;
    if (script_path[0] != '\0') {
      aux_path[0] = '\0';
      script_file = file_open(script_path, "r");
      if (script_file == nullptr) {
        std::memcpy(aux_path, script_path, PATH_BYTES);
        aux_path[PATH_BYTES - 1] = '\0';
        error_tone();
        error_tone();
      }
    }
  }

  main_window = shell_create_window(instance, app_name, 0, 0, 0, 0);
  if (main_window == 0) {
    close_script();
    shell_unregister_class(app_name, instance);
    shell_release_instance(instance);
    shell_set_device_level(saved_device_level);
    return START_FAILED;
  }
  shell_show_window(main_window, SHOW_COMMAND);
  shell_update_window(main_window);
  shell_window_op_43(main_window);

  shell_handle = shell_attach_128(instance, main_window);
  shell_record_130(shell_handle, shell_130_record);
  shell_call_132();
  shell_switch_178(1);
  shell_set_device_level(device_level);

  uint8_t message_record[MESSAGE_RECORD_BYTES] = {};
  while (shell_get_message(message_record, 0) != 0) {
    if (shell_filter_message_144(message_record) != 0) continue;
    if (shell_filter_message_142(message_record) != 0) continue;
    shell_dispatch_message(message_record);
  }

  shell_unregister_class(app_name, instance);
  shell_release_instance(instance);
  release_image_store();
  close_script();
  write_memory_file();
  shell_set_device_level(saved_device_level);
  shell_switch_178(0);
  return low16s(read_le16(message_record + 4));
}
