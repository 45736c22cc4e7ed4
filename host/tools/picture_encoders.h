// Writers of the two picture formats the program reads, for the demo's
// generator, the MGB converter and test fixtures: uncompressed BMP of 1, 4,
// 8 or 24 bits and MGB, raw or run-length coded.
#pragma once
#include "host/host_only.h"

#include <cstddef>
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
std::vector<uint8_t> encode_bmp(int width, int height, int bits,
                                const std::vector<uint32_t>& palette, const BmpPixel& pixel);

enum class MgbCoding { raw = 0, run_length = 1 };

// An MGB file: the 12-byte header, then the rows bottom first.
std::vector<uint8_t> encode_mgb(int width, int height, MgbCoding coding, const LevelPixel& level);

// Row y (from the top) of an MGB picture as it is stored: (width + 3) / 4
// bytes, four pixels a byte, the leftmost in the low bits.
using PackedRow = std::function<std::vector<uint8_t>(int y)>;

// What a run-length coded file does with a row whose packets are not
// shorter than the row itself: code it anyway, or store it raw (length 0).
enum class LongRows { packets, raw };

// An MGB file of rows given already packed.
std::vector<uint8_t> encode_mgb_rows(int width, int height, MgbCoding coding, const PackedRow& row,
                                     LongRows long_rows = LongRows::packets);

// The packets of one row: runs of three or more equal bytes become run
// packets, everything between them literal packets, each of 127 bytes at
// the most.
std::vector<uint8_t> run_length_packets(const uint8_t* row, std::size_t size);

} // namespace vistrell::host
