// The four levels written as files the device loads: MGB, raw or
// run-length coded, and a four-grey BMP.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/convert/image.h"

namespace vistrell::convert {

// How MGB rows are coded; `smaller` writes whichever file is smaller.
enum class Coding { raw, run_length, smaller };
std::optional<Coding> coding_named(std::string_view name); // "raw", "rle", "auto"

// Row y of the levels as the store keeps it: (width + 3) / 4 bytes, four
// pixels a byte, the leftmost in the low bits.
std::vector<uint8_t> packed_row(const LevelImage& levels, int y);

// An MGB file of the levels. Run-length rows that would not get shorter
// are written raw (row length 0).
std::vector<uint8_t> encode_mgb(const LevelImage& levels, Coding coding);

// An uncompressed 4-bit BMP whose palette holds the four level shades
// (white, grey 170, grey 85, black), which the device reads back as the
// same levels.
std::vector<uint8_t> encode_grey_bmp(const LevelImage& levels);

} // namespace vistrell::convert
