// The program's window procedure and its messages.
#pragma once

#include <cstdint>

enum : uint16_t {
  MSG_CREATE = 1,
  MSG_DESTROY = 2,
  MSG_PAINT = 15,
  MSG_CLOSE = 16,
  MSG_KEY_DOWN = 0x100,
  MSG_COMMAND = 0x111,
  MSG_TIMER = 0x113,
  tick_message = 0x401,
  MSG_SHELL_503 = 0x503,
  MSG_SHELL_505 = 0x505
};

enum : uint16_t { PLAYER_TIMER = 1 };

// Handles one message of the program's window; from_timer is 1 for the
// synthetic arrow keys of automatic scrolling.
int32_t window_procedure(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam,
                         int16_t from_timer);
