// The program's window procedure and its messages.
#pragma once

#include <cstdint>

#include "device/messages.h"

// The message the program posts itself to advance the script a line.
enum : uint16_t { tick_message = MSG_USER + 1 };

enum : uint16_t { PLAYER_TIMER = 1 };

// Handles one message of the program's window; from_timer is 1 for the
// synthetic arrow keys of automatic scrolling.
int32_t window_procedure(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam,
                         int16_t from_timer);
