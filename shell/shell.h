// The program's view of the handheld's shell: one shell_ function a service,
// every one of them handing the device's 32-bit call word (argument bytes
// << 16 | service number, both from device/services.h) and its arguments
// to the platform through the one gate.
#pragma once

#include <cstdint>

#include "device/records.h"
#include "device/services.h"

// ---- the services, in service-number order ----------------------------
int16_t shell_dispatch_message(uint8_t* record);           // 1 (4)
// The number after each declaration is the service and the one in brackets its argument bytes, 2
// for a word and 4 for a long or a pointer. Here a pointer and a word make 6. A changed parameter
// list has to agree with that count.
int16_t shell_get_message(uint8_t* record, uint16_t zero); // 2 (6): 0 ends the loop
int16_t shell_post_message(uint16_t window, uint16_t message, uint16_t wparam,
                           int32_t lparam); // 3 (10): 0 fails
void shell_post_quit();                     // 4 (0)
// The text pointer counts 4 bytes and the five words 10, which makes 14. The 0 of a failure is
// also the value main_window holds before a window exists.
uint16_t shell_create_window(uint16_t instance, const char* class_name, uint16_t w1, uint16_t w2,
                             uint16_t w3, uint16_t w4); // 6 (14): window, 0 fails
int32_t shell_default_procedure(uint16_t window, uint16_t message, uint16_t wparam,
                                int32_t lparam);                           // 8 (10)
int16_t shell_destroy_window(uint16_t window);                             // 9 (2)
int16_t shell_register_class(const window_class_record* record);           // 10 (4): 0 fails
int16_t shell_unregister_class(const char* class_name, uint16_t instance); // 11 (6)
void shell_show_window(uint16_t window, uint16_t command);                 // 16 (4)
// A timer is named by window and id together, so this takes the pair that was given to
// shell_set_timer. The player's own timer has id 1, and timer_armed in state/state.h tells whether
// it runs.
int16_t shell_kill_timer(uint16_t window, uint16_t id);                    // 30 (4)
void shell_update_window(uint16_t window);                                 // 31 (2)
int16_t shell_set_timer(uint16_t window, uint16_t id, uint16_t ms);        // 32 (6): 0 fails
// The answer is the context for the drawing calls. Keep the window and the record as well, since
// shell_end_paint asks for them.
uint16_t shell_begin_paint(uint16_t window, uint8_t* paint_record);        // 39 (6): context
void shell_end_paint(uint16_t window, uint8_t* paint_record);              // 40 (6)
void shell_window_op_43(uint16_t window);                                  // 43 (2)
// The four words take 8 bytes, yet rect counts only 4 because just its address is an argument: 2 +
// 4 = 6.
void shell_dc_rect_66(uint16_t context, const int16_t* rect);              // 66 (6): rect = 4 words
uint16_t shell_create_bitmap(uint16_t window, uint16_t format); // 67 (4): bitmap, 0 fails
void shell_delete_bitmap(uint16_t bitmap);                      // 68 (2)
// Test for 0 before drawing. A context obtained here goes back through shell_release_dc, together
// with its window.
uint16_t shell_get_dc(uint16_t window);                         // 69 (2): context, 0 fails
void shell_release_dc(uint16_t window, uint16_t context);       // 70 (4)
void shell_set_bitmap_bits(uint16_t bitmap, int32_t bits);      // 71 (6)
// Services 72 to 77 hand back the word they replaced, so a caller that wants to leave the context
// as it found it keeps the answer and passes it in again.
uint16_t shell_dc_word_72(uint16_t context, uint16_t word);     // 72 (4): previous word
uint16_t shell_dc_word_73(uint16_t context, uint16_t word);     // 73 (4): previous word
uint16_t shell_dc_word_74(uint16_t context, uint16_t word);     // 74 (4): previous word
uint16_t shell_dc_words_75(uint16_t context, uint16_t word, uint16_t zero1,
                           uint16_t zero2);                 // 75 (8): previous word
uint16_t shell_dc_word_77(uint16_t context, uint16_t word); // 77 (4): previous word
void shell_blit(uint16_t context, int16_t x, int16_t y, uint16_t width, uint16_t height,
                uint16_t bitmap, int16_t source_x, int16_t source_y,
                uint32_t raster_code); // 88 (20)
// Compare the full 32 bits with 0: cut to 16 bits, a good answer such as 0x00010000 would look
// like a failure.
int32_t shell_load_library_bitmap(const char* library, const char* name,
                                  void* buffer); // 92 (12): 0 fails
void shell_text_out(uint16_t context, int16_t x, int16_t y, const char* text,
                    uint16_t length);                                                  // 96 (12)
uint16_t shell_get_instance();                                                         // 97 (0)
void shell_release_instance(uint16_t instance);                                        // 98 (2)
int16_t shell_window_call_103(uint16_t window, uint16_t w1, uint16_t w2, uint16_t w3); // 103 (8)
// The answer is what a caller needs to put the level back later; saved_device_level in
// state/state.h holds it for the program.
int16_t shell_set_device_level(int16_t level); // 104 (2): previous level
// Use the four outputs only after a non-zero answer.
int16_t shell_get_library_bitmap_info(const char* library, const char* name, uint32_t* size,
                                      uint16_t* width, uint16_t* height,
                                      uint16_t* format);       // 108 (24): 0 fails
// The handle is what services 129 and 130 take; the program keeps it in shell_handle.
uint16_t shell_attach_128(uint16_t instance, uint16_t window); // 128 (4): handle
void shell_detach_129(uint16_t handle);                        // 129 (2)
void shell_record_130(uint16_t handle, uint8_t* record);       // 130 (6)
void shell_call_132();                                         // 132 (0)
void shell_call_133();                                         // 133 (0)
int16_t shell_call_141();                                      // 141 (0)
int16_t shell_filter_message_142(uint8_t* record);             // 142 (4): non-zero taken
int16_t shell_filter_message_144(uint8_t* record);             // 144 (4): non-zero taken
int16_t shell_get_key_state(uint16_t key);                     // 145 (2): non-zero held
void shell_window_word_156(uint16_t window, uint16_t word);    // 156 (4)
void shell_tone(int16_t pitch, int16_t length);                // 157 (4)
// 4 is not a fifth charge level, so test for it before using the answer as one.
int16_t shell_get_battery_state();                             // 177 (0): 0-3, 4 mains
void shell_switch_178(uint16_t on);                            // 178 (2)

// ---- built on the services -------------------------------------------------
// Sounds the error tone: service 157 with 1400 and 2.
void error_tone();
