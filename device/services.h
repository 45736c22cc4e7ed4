// The shell's services as the handheld numbers them: the one table of
// service numbers, argument bytes and names. The program's gate takes its
// call words from it, the host its dispatch and the trace its names.
//
// A call word is (argument bytes << 16) | service number, as the device's
// interrupt call takes it. Argument bytes count each argument as the
// device pushes it: a word 2 bytes, a long or a far address 4.
#pragma once

#include <cstdint>

// X(name, number, argument bytes), in service-number order. The program's
// function for a service is shell_<name>.
#define DEVICE_SERVICES(X)                                                                         \
  X(dispatch_message, 1, 4)                                                                        \
  X(get_message, 2, 6)                                                                             \
  X(post_message, 3, 10)                                                                           \
  X(post_quit, 4, 0)                                                                               \
  X(create_window, 6, 14)                                                                          \
  X(default_procedure, 8, 10)                                                                      \
  X(destroy_window, 9, 2)                                                                          \
  X(register_class, 10, 4)                                                                         \
  X(unregister_class, 11, 6)                                                                       \
  X(show_window, 16, 4)                                                                            \
  X(kill_timer, 30, 4)                                                                             \
  X(update_window, 31, 2)                                                                          \
  X(set_timer, 32, 6)                                                                              \
  X(begin_paint, 39, 6)                                                                            \
  X(end_paint, 40, 6)                                                                              \
  X(window_op_43, 43, 2)                                                                           \
  X(dc_rect_66, 66, 6)                                                                             \
  X(create_bitmap, 67, 4)                                                                          \
  X(delete_bitmap, 68, 2)                                                                          \
  X(get_dc, 69, 2)                                                                                 \
  X(release_dc, 70, 4)                                                                             \
  X(set_bitmap_bits, 71, 6)                                                                        \
  X(dc_word_72, 72, 4)                                                                             \
  X(dc_word_73, 73, 4)                                                                             \
  X(dc_word_74, 74, 4)                                                                             \
  X(dc_words_75, 75, 8)                                                                            \
  X(dc_word_77, 77, 4)                                                                             \
  X(blit, 88, 20)                                                                                  \
  X(load_library_bitmap, 92, 12)                                                                   \
  X(text_out, 96, 12)                                                                              \
  X(get_instance, 97, 0)                                                                           \
  X(release_instance, 98, 2)                                                                       \
  X(window_call_103, 103, 8)                                                                       \
  X(set_device_level, 104, 2)                                                                      \
  X(get_library_bitmap_info, 108, 24)                                                              \
  X(attach_128, 128, 4)                                                                            \
  X(detach_129, 129, 2)                                                                            \
  X(record_130, 130, 6)                                                                            \
  X(call_132, 132, 0)                                                                              \
  X(call_133, 133, 0)                                                                              \
  X(call_141, 141, 0)                                                                              \
  X(filter_message_142, 142, 4)                                                                    \
  X(filter_message_144, 144, 4)                                                                    \
  X(get_key_state, 145, 2)                                                                         \
  X(window_word_156, 156, 4)                                                                       \
  X(tone, 157, 4)                                                                                  \
  X(get_battery_state, 177, 0)                                                                     \
  X(switch_178, 178, 2)

// Service numbers: SVC_get_message and so on.
enum device_service : uint16_t {
#define DEVICE_SERVICE_NUMBER(name, number, bytes) SVC_##name = number,
  DEVICE_SERVICES(DEVICE_SERVICE_NUMBER)
#undef DEVICE_SERVICE_NUMBER
};

struct device_service_entry {
  uint16_t number;
  uint16_t arg_bytes;
  const char* name; // the program's function, "shell_get_message"
};

inline constexpr device_service_entry device_service_table[] = {
#define DEVICE_SERVICE_ENTRY(name, number, bytes) {number, bytes, "shell_" #name},
    DEVICE_SERVICES(DEVICE_SERVICE_ENTRY)
#undef DEVICE_SERVICE_ENTRY
};

inline constexpr uint16_t device_service_count =
    sizeof device_service_table / sizeof device_service_table[0];

// The table's entry of a service number, or nullptr.
constexpr const device_service_entry* find_device_service(uint16_t number) {
  for (const device_service_entry& e : device_service_table)
    if (e.number == number) return &e;
  return nullptr;
}

// The call word of a service, from the table.
// (A search of its own: comparing a pointer with null is not a constant
// expression under GCC's undefined-behaviour sanitizer.)
constexpr uint32_t device_call_word(device_service service) {
  for (const device_service_entry& e : device_service_table)
    if (e.number == service) return (static_cast<uint32_t>(e.arg_bytes) << 16) | e.number;
  return 0;
}

constexpr uint16_t call_word_service(uint32_t call_word) {
  return static_cast<uint16_t>(call_word & 0xFFFFu);
}
constexpr uint16_t call_word_arg_bytes(uint32_t call_word) {
  return static_cast<uint16_t>(call_word >> 16);
}

// How one argument is passed through the gate; the kind also lets the
// trace show numbers as numbers, texts as strings and records as null.
enum shell_arg_kind : uint8_t {
  SHELL_ARG_WORD = 0,  // 16-bit value, in `value` (sign as the service takes it)
  SHELL_ARG_LONG = 1,  // 32-bit value, in `value`
  SHELL_ARG_TEXT = 2,  // code page 932 text at `ptr`; `value` = byte length, or -1 zero-terminated
  SHELL_ARG_RECORD = 3 // record, buffer or out-parameter at `ptr`
};

struct shell_arg {
  shell_arg_kind kind;
  int32_t value;
  void* ptr;
};

// Bytes the device pushes for one argument of that kind.
constexpr uint16_t shell_arg_bytes(shell_arg_kind kind) { return kind == SHELL_ARG_WORD ? 2 : 4; }

// The platform's side of every service call, implemented by the host: the
// program's gate hands each call word and its arguments here.
int32_t device_shell_call(uint32_t call_word, const shell_arg* args, int16_t count);
