// The messages the shell sends a window and the key codes of the
// handheld's keyboard (the first parameter of a key message).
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
  MSG_USER = 0x400, // first number a program may post to itself
  MSG_SHELL_503 = 0x503,
  MSG_SHELL_505 = 0x505
};

enum : uint16_t {
  KEY_ENTER = 0x0D,
  KEY_SHIFT = 0x10,
  KEY_CTRL = 0x11,
  KEY_TITLE = 0x12,
  KEY_ESC = 0x1B,
  KEY_PAGE_UP = 0x21,
  KEY_PAGE_DOWN = 0x22,
  KEY_HOME = 0x24,
  KEY_LEFT = 0x25,
  KEY_UP = 0x26,
  KEY_RIGHT = 0x27,
  KEY_DOWN = 0x28,
  KEY_F1 = 0x70, // F1..F10 are 0x70..0x79
  KEY_F10 = 0x79
};
