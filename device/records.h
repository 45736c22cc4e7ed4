// Records whose layout belongs to the shell: the message record, the paint
// record, the window class record and the window procedure's signature.
// A "far address" of the handheld is a native pointer here.
#pragma once

#include <cstdint>

enum : uint16_t {
  MESSAGE_RECORD_BYTES = 18, // the record that get_message fills
  PAINT_RECORD_BYTES = 32,   // the record of begin_paint and end_paint
  SHELL_130_RECORD_BYTES = 14
};

// Offsets in the message record (little-endian): window, message, first
// parameter, second parameter (32 bits), time in milliseconds (32 bits);
// bytes 14-17 are zero.
enum : uint16_t {
  MESSAGE_WINDOW_AT = 0,
  MESSAGE_NUMBER_AT = 2,
  MESSAGE_WPARAM_AT = 4,
  MESSAGE_LPARAM_AT = 6,
  MESSAGE_TIME_AT = 10
};

// Offsets in the paint record: the drawing context, then the rectangle to
// paint as left, top, right, bottom words.
enum : uint16_t {
  PAINT_CONTEXT_AT = 0,
  PAINT_LEFT_AT = 4,
  PAINT_TOP_AT = 6,
  PAINT_RIGHT_AT = 8,
  PAINT_BOTTOM_AT = 10
};

// The window procedure as the shell calls it: window, message, first
// parameter, second parameter and two values that the program ignores.
typedef int32_t (*shell_window_callback)(uint16_t window, uint16_t message, uint16_t wparam,
                                         int32_t lparam, int32_t extra1, int32_t extra2);

// Window class record handed to register_class.
struct window_class_record {
  shell_window_callback callback; // the class's window procedure
  uint16_t instance;              // the registering program's instance
  uint16_t word6;                 // 0
  uint16_t word8;                 // 0
  const char* class_name;         // zero-terminated class name
};
