// The one gate to the shell and a function per service. Each function
// packs its arguments in the order of the device's call (left to right as
// written), calls the gate with the service's call word, and narrows the
// 32-bit answer to what the service returns.
#include <cstddef>

#include "device/arith.h"
#include "device/services.h"
#include "shell/shell.h"

#include "device/forbidden.h"

namespace {

// The argument helpers tag each value with the kind the gate is to read it as. A signed 16-bit
// argument reaches v sign-extended and an unsigned one zero-extended: a column of -8 stays -8,
// while a word of 0xFFF8 arrives as 65528. The pointer field is null for plain numbers.
shell_arg word_arg(int32_t v) { return shell_arg{SHELL_ARG_WORD, v, nullptr}; }
// Fills the same fields as a word, so only the tag tells that this argument counts 4 bytes and not
// 2. The wrong helper would still compile but no longer match the byte count in the call word.
shell_arg long_arg(int32_t v) { return shell_arg{SHELL_ARG_LONG, v, nullptr}; }
// -1 marks a text given without a length. The overload below stores a uint16_t, which cannot be
// negative, so the two cases stay apart. The cast drops const because shell_arg has a single
// pointer field, used for input and output alike.
shell_arg text_arg(const char* t) { return shell_arg{SHELL_ARG_TEXT, -1, const_cast<char*>(t)}; }
shell_arg text_arg(const char* t, uint16_t length) {
  return shell_arg{SHELL_ARG_TEXT, length, const_cast<char*>(t)};
}
// Takes a pointer to any object, including one the service writes through, and keeps neither its
// type nor its size. A text passed here would compile too, so the choice of helper has to follow
// the service.
shell_arg record_arg(const void* p) { return shell_arg{SHELL_ARG_RECORD, 0, const_cast<void*>(p)}; }

// Calls service S through the gate with its call word from the table.
template <device_service S, size_t N> int32_t call(const shell_arg (&args)[N]) {
  // The call word is a compile-time constant. For shell_post_message, three words and a long make
  // 3 * 2 + 4 = 10 argument bytes, and the service number is 3, which gives 0x000A0003.
  constexpr uint32_t word = device_call_word(S);
  // Zero can stand for a missing entry because the services are numbered from 1: even one without
  // arguments has a non-zero word.
  static_assert(word != 0, "service missing from the table");
  // N is deduced from the braced list, so the count follows the arguments by itself. The list is a
  // temporary array that ends with the calling statement, so args is valid only during the call.
  return device_shell_call(word, args, static_cast<int16_t>(N));
}
// Separate from call because an empty braced list gives no array size to deduce and C++ has no
// arrays of length zero. The gate gets a null list and a count of 0 instead.
template <device_service S> int32_t call0() {
  constexpr uint32_t word = device_call_word(S);
  static_assert(word != 0, "service missing from the table");
  return device_shell_call(word, nullptr, 0);
}

} // namespace

int16_t shell_dispatch_message(uint8_t* record) {
  return low16s(call<SVC_dispatch_message>({record_arg(record)}));
}
int16_t shell_get_message(uint8_t* record, uint16_t zero) {
  return low16s(call<SVC_get_message>({record_arg(record), word_arg(zero)}));
}
int16_t shell_post_message(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam) {
  return low16s(call<SVC_post_message>(
      {word_arg(window), word_arg(message), word_arg(wparam), long_arg(lparam)}));
}
// The gate's answer is dropped here, as in the other void functions, so their callers get no
// result to test.
void shell_post_quit() { call0<SVC_post_quit>(); }
uint16_t shell_create_window(uint16_t instance, const char* class_name, uint16_t w1, uint16_t w2,
                             uint16_t w3, uint16_t w4) {
  return low16u(call<SVC_create_window>({word_arg(instance), text_arg(class_name), word_arg(w1),
                                         word_arg(w2), word_arg(w3), word_arg(w4)}));
}
// Passes on the whole 32-bit answer without narrowing, as shell_load_library_bitmap also does.
int32_t shell_default_procedure(uint16_t window, uint16_t message, uint16_t wparam,
                                int32_t lparam) {
  return call<SVC_default_procedure>(
      {word_arg(window), word_arg(message), word_arg(wparam), long_arg(lparam)});
}
int16_t shell_destroy_window(uint16_t window) {
  return low16s(call<SVC_destroy_window>({word_arg(window)}));
}
int16_t shell_register_class(const window_class_record* record) {
  return low16s(call<SVC_register_class>({record_arg(record)}));
}
// The class name comes before the instance here but after it in shell_create_window. The lists
// follow the device's order, so they must not be made alike.
int16_t shell_unregister_class(const char* class_name, uint16_t instance) {
  return low16s(call<SVC_unregister_class>({text_arg(class_name), word_arg(instance)}));
}
void shell_show_window(uint16_t window, uint16_t command) {
  call<SVC_show_window>({word_arg(window), word_arg(command)});
}
int16_t shell_kill_timer(uint16_t window, uint16_t id) {
  return low16s(call<SVC_kill_timer>({word_arg(window), word_arg(id)}));
}
void shell_update_window(uint16_t window) { call<SVC_update_window>({word_arg(window)}); }
int16_t shell_set_timer(uint16_t window, uint16_t id, uint16_t ms) {
  return low16s(call<SVC_set_timer>({word_arg(window), word_arg(id), word_arg(ms)}));
}
uint16_t shell_begin_paint(uint16_t window, uint8_t* paint_record) {
  return low16u(call<SVC_begin_paint>({word_arg(window), record_arg(paint_record)}));
}
// Takes the window and the paint record, not the context that shell_begin_paint returned.
void shell_end_paint(uint16_t window, uint8_t* paint_record) {
  call<SVC_end_paint>({word_arg(window), record_arg(paint_record)});
}
void shell_window_op_43(uint16_t window) { call<SVC_window_op_43>({word_arg(window)}); }
void shell_dc_rect_66(uint16_t context, const int16_t* rect) {
  call<SVC_dc_rect_66>({word_arg(context), record_arg(rect)});
}
uint16_t shell_create_bitmap(uint16_t window, uint16_t format) {
  return low16u(call<SVC_create_bitmap>({word_arg(window), word_arg(format)}));
}
void shell_delete_bitmap(uint16_t bitmap) { call<SVC_delete_bitmap>({word_arg(bitmap)}); }
uint16_t shell_get_dc(uint16_t window) { return low16u(call<SVC_get_dc>({word_arg(window)})); }
// The window comes first and the context second, while the drawing calls start with the context.
// Both are uint16_t, so the compiler cannot notice a swap.
void shell_release_dc(uint16_t window, uint16_t context) {
  call<SVC_release_dc>({word_arg(window), word_arg(context)});
}
// bits travels as a 32-bit number, not as a pointer of this process: long_arg leaves the pointer
// field null.
void shell_set_bitmap_bits(uint16_t bitmap, int32_t bits) {
  call<SVC_set_bitmap_bits>({word_arg(bitmap), long_arg(bits)});
}
uint16_t shell_dc_word_72(uint16_t context, uint16_t word) {
  return low16u(call<SVC_dc_word_72>({word_arg(context), word_arg(word)}));
}
uint16_t shell_dc_word_73(uint16_t context, uint16_t word) {
  return low16u(call<SVC_dc_word_73>({word_arg(context), word_arg(word)}));
}
uint16_t shell_dc_word_74(uint16_t context, uint16_t word) {
  return low16u(call<SVC_dc_word_74>({word_arg(context), word_arg(word)}));
}
uint16_t shell_dc_words_75(uint16_t context, uint16_t word, uint16_t zero1, uint16_t zero2) {
  return low16u(
      call<SVC_dc_words_75>({word_arg(context), word_arg(word), word_arg(zero1), word_arg(zero2)}));
}
uint16_t shell_dc_word_77(uint16_t context, uint16_t word) {
  return low16u(call<SVC_dc_word_77>({word_arg(context), word_arg(word)}));
}
// Eight words and a long make 8 * 2 + 4 = 20 argument bytes. The cast of raster_code only changes
// its type to the one long_arg takes; a code with the top bit set keeps its bits.
void shell_blit(uint16_t context, int16_t x, int16_t y, uint16_t width, uint16_t height,
                uint16_t bitmap, int16_t source_x, int16_t source_y, uint32_t raster_code) {
  call<SVC_blit>({word_arg(context), word_arg(x), word_arg(y), word_arg(width), word_arg(height),
                  word_arg(bitmap), word_arg(source_x), word_arg(source_y),
                  long_arg(static_cast<int32_t>(raster_code))});
}
int32_t shell_load_library_bitmap(const char* library, const char* name, void* buffer) {
  return call<SVC_load_library_bitmap>({text_arg(library), text_arg(name), record_arg(buffer)});
}
// The length goes in twice: beside the text pointer for the gate, and as the service's own last
// argument. Only the second adds to the argument bytes, 4 * 2 + 4 = 12.
void shell_text_out(uint16_t context, int16_t x, int16_t y, const char* text, uint16_t length) {
  call<SVC_text_out>(
      {word_arg(context), word_arg(x), word_arg(y), text_arg(text, length), word_arg(length)});
}
uint16_t shell_get_instance() { return low16u(call0<SVC_get_instance>()); }
void shell_release_instance(uint16_t instance) { call<SVC_release_instance>({word_arg(instance)}); }
int16_t shell_window_call_103(uint16_t window, uint16_t w1, uint16_t w2, uint16_t w3) {
  return low16s(
      call<SVC_window_call_103>({word_arg(window), word_arg(w1), word_arg(w2), word_arg(w3)}));
}
int16_t shell_set_device_level(int16_t level) {
  return low16s(call<SVC_set_device_level>({word_arg(level)}));
}
// The last four pointers are outputs. record_arg drops their types, so their order alone tells the
// 32-bit size from the three 16-bit values.
int16_t shell_get_library_bitmap_info(const char* library, const char* name, uint32_t* size,
                                      uint16_t* width, uint16_t* height, uint16_t* format) {
  return low16s(call<SVC_get_library_bitmap_info>({text_arg(library), text_arg(name),
                                                   record_arg(size), record_arg(width),
                                                   record_arg(height), record_arg(format)}));
}
uint16_t shell_attach_128(uint16_t instance, uint16_t window) {
  return low16u(call<SVC_attach_128>({word_arg(instance), word_arg(window)}));
}
void shell_detach_129(uint16_t handle) { call<SVC_detach_129>({word_arg(handle)}); }
void shell_record_130(uint16_t handle, uint8_t* record) {
  call<SVC_record_130>({word_arg(handle), record_arg(record)});
}
void shell_call_132() { call0<SVC_call_132>(); }
void shell_call_133() { call0<SVC_call_133>(); }
int16_t shell_call_141() { return low16s(call0<SVC_call_141>()); }
int16_t shell_filter_message_142(uint8_t* record) {
  return low16s(call<SVC_filter_message_142>({record_arg(record)}));
}
int16_t shell_filter_message_144(uint8_t* record) {
  return low16s(call<SVC_filter_message_144>({record_arg(record)}));
}
int16_t shell_get_key_state(uint16_t key) {
  return low16s(call<SVC_get_key_state>({word_arg(key)}));
}
void shell_window_word_156(uint16_t window, uint16_t word) {
  call<SVC_window_word_156>({word_arg(window), word_arg(word)});
}
void shell_tone(int16_t pitch, int16_t length) {
  call<SVC_tone>({word_arg(pitch), word_arg(length)});
}
int16_t shell_get_battery_state() { return low16s(call0<SVC_get_battery_state>()); }
void shell_switch_178(uint16_t on) { call<SVC_switch_178>({word_arg(on)}); }

void error_tone() { shell_tone(1400, 2); }
