// The picture loader's entry point and the BMP reader.
#pragma once

#include <cstdint>

#include "device/picture_refusal.h"

struct dos_file;

// Four 1-bit pixels (most significant leftmost, bit 1 white) as one store byte.
extern const uint8_t nibble_expand[16];

extern uint8_t load_refusal; // a picture_refusal: why the last load failed

// Loads a BMP or (name ending ".MGB") MGB picture into the image store:
// 0 loaded; 1 unusable BMP; 2 cannot be opened; -1 - P MGB read failed at P.
// Sets load_refusal.
int32_t load_picture(const char* path);
// Grey level 0-3 of a colour given as blue, green, red.
uint8_t grey_level_of(const uint8_t* bgr);
// Reads the pixel rows of an open BMP file (positioned at the first row)
// into the store; 0 when every stored row was read, -1 otherwise (with
// load_refusal set).
int16_t read_bmp_pixels(int16_t width, int16_t height, uint16_t bits, dos_file* file);
