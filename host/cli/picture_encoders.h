// Writers of the two picture formats the program reads, for the demo's
// generator and for test fixtures: uncompressed BMP of 1, 4, 8 or 24 bits
// and MGB, raw or run-length coded.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vistrell::host {

// Pixel (x, y), y counted from the top: a palette index for 1, 4 and 8
// bits, a colour 0xRRGGBB for 24 bits.
using BmpPixel = std::function<uint32_t(int x, int y)>;
// Grey level (0 white .. 3 black) of pixel (x, y), y from the top.
using LevelPixel = std::function<uint8_t(int x, int y)>;

// An uncompressed BMP file. `palette` holds 0xRRGGBB entries (2, 16 or
// 256 of them are written for 1, 4 and 8 bits; missing ones are black).
std::vector<uint8_t> encode_bmp(int width, int height, int bits, const std::vector<uint32_t>& palette,
                                const BmpPixel& pixel);

enum class MgbCoding { raw = 0, run_length = 1 };

// An MGB file: the 12-byte header, then the rows bottom first.
std::vector<uint8_t> encode_mgb(int width, int height, MgbCoding coding, const LevelPixel& level);

}  // namespace vistrell::host
