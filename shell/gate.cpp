// The one gate to the shell and a function per service. Each function
// packs its arguments in the order of the device's call (left to right as
// written), calls the gate with the service's call word, and narrows the
// 32-bit answer to what the service returns.
#include "shell/shell.h"

#include <cstddef>

#include "device/arith.h"
#include "device/forbidden.h"

namespace {

shell_host_handler installed_handler = nullptr; // serves every call; none before install
void* installed_context = nullptr;              // handed back to the handler

shell_arg word_arg(int32_t v) { return shell_arg{SHELL_ARG_WORD, v, nullptr}; }
shell_arg long_arg(int32_t v) { return shell_arg{SHELL_ARG_LONG, v, nullptr}; }
shell_arg text_arg(const char* t) {
  return shell_arg{SHELL_ARG_TEXT, -1, const_cast<char*>(t)};
}
shell_arg text_arg(const char* t, uint16_t length) {
  return shell_arg{SHELL_ARG_TEXT, length, const_cast<char*>(t)};
}
shell_arg record_arg(const void* p) { return shell_arg{SHELL_ARG_RECORD, 0, const_cast<void*>(p)}; }

template <size_t N>
int32_t call(uint16_t service, uint16_t bytes, const shell_arg (&args)[N]) {
  return shell_gate(shell_call_word(service, bytes), args, static_cast<int16_t>(N));
}
int32_t call0(uint16_t service) { return shell_gate(shell_call_word(service, 0), nullptr, 0); }

struct service_entry {
  uint16_t number;
  const char* name;
};

const service_entry service_names[] = {
    {1, "shell_dispatch_message"},   {2, "shell_get_message"},
    {3, "shell_post_message"},       {4, "shell_post_quit"},
    {6, "shell_create_window"},      {8, "shell_default_procedure"},
    {9, "shell_destroy_window"},     {10, "shell_register_class"},
    {11, "shell_unregister_class"},  {16, "shell_show_window"},
    {30, "shell_kill_timer"},        {31, "shell_update_window"},
    {32, "shell_set_timer"},         {39, "shell_begin_paint"},
    {40, "shell_end_paint"},         {43, "shell_window_op_43"},
    {66, "shell_dc_rect_66"},        {67, "shell_create_bitmap"},
    {68, "shell_delete_bitmap"},     {69, "shell_get_dc"},
    {70, "shell_release_dc"},        {71, "shell_set_bitmap_bits"},
    {72, "shell_dc_word_72"},        {73, "shell_dc_word_73"},
    {74, "shell_dc_word_74"},        {75, "shell_dc_words_75"},
    {77, "shell_dc_word_77"},        {88, "shell_blit"},
    {92, "shell_load_library_bitmap"}, {96, "shell_text_out"},
    {97, "shell_get_instance"},      {98, "shell_release_instance"},
    {103, "shell_window_call_103"},  {104, "shell_set_device_level"},
    {108, "shell_get_library_bitmap_info"}, {128, "shell_attach_128"},
    {129, "shell_detach_129"},       {130, "shell_record_130"},
    {132, "shell_call_132"},         {133, "shell_call_133"},
    {141, "shell_call_141"},         {142, "shell_filter_message_142"},
    {144, "shell_filter_message_144"}, {145, "shell_get_key_state"},
    {156, "shell_window_word_156"},  {157, "shell_tone"},
    {177, "shell_get_battery_state"}, {178, "shell_switch_178"},
};

} // namespace

void shell_install_host(shell_host_handler handler, void* context) {
  installed_handler = handler;
  installed_context = context;
}

int32_t shell_gate(uint32_t call_word, const shell_arg* args, int16_t count) {
  if (installed_handler == nullptr) return 0;
  return installed_handler(installed_context, call_word, args, count);
}

const char* shell_service_name(uint16_t service) {
  for (const service_entry& e : service_names)
    if (e.number == service) return e.name;
  return nullptr;
}

int16_t shell_dispatch_message(uint8_t* record) {
  return low16s(call(1, 4, {record_arg(record)}));
}
int16_t shell_get_message(uint8_t* record, uint16_t zero) {
  return low16s(call(2, 6, {record_arg(record), word_arg(zero)}));
}
int16_t shell_post_message(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam) {
  return low16s(call(3, 10, {word_arg(window), word_arg(message), word_arg(wparam), long_arg(lparam)}));
}
void shell_post_quit() { call0(4); }
uint16_t shell_create_window(uint16_t instance, const char* class_name, uint16_t w1, uint16_t w2,
                             uint16_t w3, uint16_t w4) {
  return low16u(call(6, 14, {word_arg(instance), text_arg(class_name), word_arg(w1), word_arg(w2),
                            word_arg(w3), word_arg(w4)}));
}
int32_t shell_default_procedure(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam) {
  return call(8, 10, {word_arg(window), word_arg(message), word_arg(wparam), long_arg(lparam)});
}
int16_t shell_destroy_window(uint16_t window) { return low16s(call(9, 2, {word_arg(window)})); }
int16_t shell_register_class(const window_class_record* record) {
  return low16s(call(10, 4, {record_arg(record)}));
}
int16_t shell_unregister_class(const char* class_name, uint16_t instance) {
  return low16s(call(11, 6, {text_arg(class_name), word_arg(instance)}));
}
void shell_show_window(uint16_t window, uint16_t command) {
  call(16, 4, {word_arg(window), word_arg(command)});
}
int16_t shell_kill_timer(uint16_t window, uint16_t id) {
  return low16s(call(30, 4, {word_arg(window), word_arg(id)}));
}
void shell_update_window(uint16_t window) { call(31, 2, {word_arg(window)}); }
int16_t shell_set_timer(uint16_t window, uint16_t id, uint16_t ms) {
  return low16s(call(32, 6, {word_arg(window), word_arg(id), word_arg(ms)}));
}
uint16_t shell_begin_paint(uint16_t window, uint8_t* paint_record) {
  return low16u(call(39, 6, {word_arg(window), record_arg(paint_record)}));
}
void shell_end_paint(uint16_t window, uint8_t* paint_record) {
  call(40, 6, {word_arg(window), record_arg(paint_record)});
}
void shell_window_op_43(uint16_t window) { call(43, 2, {word_arg(window)}); }
void shell_dc_rect_66(uint16_t context, const int16_t* rect) {
  call(66, 6, {word_arg(context), record_arg(rect)});
}
uint16_t shell_create_bitmap(uint16_t window, uint16_t format) {
  return low16u(call(67, 4, {word_arg(window), word_arg(format)}));
}
void shell_delete_bitmap(uint16_t bitmap) { call(68, 2, {word_arg(bitmap)}); }
uint16_t shell_get_dc(uint16_t window) { return low16u(call(69, 2, {word_arg(window)})); }
void shell_release_dc(uint16_t window, uint16_t context) {
  call(70, 4, {word_arg(window), word_arg(context)});
}
void shell_set_bitmap_bits(uint16_t bitmap, int32_t bits) {
  call(71, 6, {word_arg(bitmap), long_arg(bits)});
}
uint16_t shell_dc_word_72(uint16_t context, uint16_t word) {
  return low16u(call(72, 4, {word_arg(context), word_arg(word)}));
}
uint16_t shell_dc_word_73(uint16_t context, uint16_t word) {
  return low16u(call(73, 4, {word_arg(context), word_arg(word)}));
}
uint16_t shell_dc_word_74(uint16_t context, uint16_t word) {
  return low16u(call(74, 4, {word_arg(context), word_arg(word)}));
}
uint16_t shell_dc_words_75(uint16_t context, uint16_t word, uint16_t zero1, uint16_t zero2) {
  return low16u(call(75, 8, {word_arg(context), word_arg(word), word_arg(zero1), word_arg(zero2)}));
}
uint16_t shell_dc_word_77(uint16_t context, uint16_t word) {
  return low16u(call(77, 4, {word_arg(context), word_arg(word)}));
}
void shell_blit(uint16_t context, int16_t x, int16_t y, uint16_t width, uint16_t height,
                uint16_t bitmap, int16_t source_x, int16_t source_y, uint32_t raster_code) {
  call(88, 20, {word_arg(context), word_arg(x), word_arg(y), word_arg(width), word_arg(height),
                word_arg(bitmap), word_arg(source_x), word_arg(source_y),
                long_arg(static_cast<int32_t>(raster_code))});
}
int32_t shell_load_library_bitmap(const char* library, const char* name, void* buffer) {
  return call(92, 12, {text_arg(library), text_arg(name), record_arg(buffer)});
}
void shell_text_out(uint16_t context, int16_t x, int16_t y, const char* text, uint16_t length) {
  call(96, 12, {word_arg(context), word_arg(x), word_arg(y), text_arg(text, length), word_arg(length)});
}
uint16_t shell_get_instance() { return low16u(call0(97)); }
void shell_release_instance(uint16_t instance) { call(98, 2, {word_arg(instance)}); }
int16_t shell_window_call_103(uint16_t window, uint16_t w1, uint16_t w2, uint16_t w3) {
  return low16s(call(103, 8, {word_arg(window), word_arg(w1), word_arg(w2), word_arg(w3)}));
}
int16_t shell_set_device_level(int16_t level) { return low16s(call(104, 2, {word_arg(level)})); }
int16_t shell_get_library_bitmap_info(const char* library, const char* name, uint32_t* size,
                                      uint16_t* width, uint16_t* height, uint16_t* format) {
  return low16s(call(108, 24, {text_arg(library), text_arg(name), record_arg(size),
                               record_arg(width), record_arg(height), record_arg(format)}));
}
uint16_t shell_attach_128(uint16_t instance, uint16_t window) {
  return low16u(call(128, 4, {word_arg(instance), word_arg(window)}));
}
void shell_detach_129(uint16_t handle) { call(129, 2, {word_arg(handle)}); }
void shell_record_130(uint16_t handle, uint8_t* record) {
  call(130, 6, {word_arg(handle), record_arg(record)});
}
void shell_call_132() { call0(132); }
void shell_call_133() { call0(133); }
int16_t shell_call_141() { return low16s(call0(141)); }
int16_t shell_filter_message_142(uint8_t* record) {
  return low16s(call(142, 4, {record_arg(record)}));
}
int16_t shell_filter_message_144(uint8_t* record) {
  return low16s(call(144, 4, {record_arg(record)}));
}
int16_t shell_get_key_state(uint16_t key) { return low16s(call(145, 2, {word_arg(key)})); }
void shell_window_word_156(uint16_t window, uint16_t word) {
  call(156, 4, {word_arg(window), word_arg(word)});
}
void shell_tone(int16_t pitch, int16_t length) { call(157, 4, {word_arg(pitch), word_arg(length)}); }
int16_t shell_get_battery_state() { return low16s(call0(177)); }
void shell_switch_178(uint16_t on) { call(178, 2, {word_arg(on)}); }

void error_tone() { shell_tone(1400, 2); }
