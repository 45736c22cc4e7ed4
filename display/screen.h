// Screen memory: the viewport copy from the image store and the fill.
#pragma once

#include <cstdint>

// Sets every byte of screen memory to level x 0x55 (every pixel to level).
void fill_screen(int16_t level);
// Draws the stored picture with picture pixel (x, y) at the screen's
// top-left corner; flags bit 0 wraps horizontally, bit 1 vertically.
void draw_viewport(int16_t x, int16_t y, uint16_t flags);
// Copies `count` rows with the horizontal placement of x, stepping the
// screen by 256 bytes and the store by the row stride.
void copy_rows(uint8_t* screen, const uint8_t* stored_row, int16_t x, int16_t count,
               uint16_t flags);
