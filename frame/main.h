// The program's entry function and the callback that the shell calls.
#pragma once

#include <cstdint>

// Runs the program: start-up, message loop, shut-down. Returns the exit
// value: 255 when the class or window cannot be made.
int16_t vistrell_main(int16_t argc, char** argv);
// The window class's procedure as the shell calls it.
int32_t window_callback(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam,
                        int32_t extra1, int32_t extra2);
