/*
 * Writes a picture of levels as MGB or BMP bytes and maps coding names to codings. Both writers
 * hand size and pixels to the shared encoders through callbacks, which refer to the caller's
 * levels and so serve only during the call.
 */
#include "host/convert/encode.h"

#include <cstddef>

#include "host/convert/grey.h"
#include "host/tools/picture_encoders.h"

namespace vistrell::convert {

std::optional<Coding> coding_named(std::string_view name) {
  if (name == "raw") return Coding::raw;
  if (name == "rle") return Coding::run_length;
  if (name == "auto") return Coding::smaller;
  return std::nullopt;
}

std::vector<uint8_t> packed_row(const LevelImage& levels, int y) {
  // Rounded up: five pixels take two bytes, and the unused pairs of bits stay 0.
  std::vector<uint8_t> row((static_cast<std::size_t>(levels.width) + 3) / 4, 0);
  for (int x = 0; x < levels.width; ++x) {
    // Pixel 5 goes to byte 1, shifted by 2 bits. Levels must be 0 to 3, or they would spill into
    // the neighbour's bits.
    row[static_cast<std::size_t>(x) / 4] |= static_cast<uint8_t>(levels.at(x, y) << (2 * (x % 4)));
  }
  return row;
}

std::vector<uint8_t> encode_mgb(const LevelImage& levels, Coding coding) {
  const auto row = [&](int y) { return packed_row(levels, y); };
  const auto file = [&](host::MgbCoding c) {
    return host::encode_mgb_rows(levels.width, levels.height, c, row, host::LongRows::raw);
  };
  if (coding == Coding::raw) return file(host::MgbCoding::raw);
  std::vector<uint8_t> runs = file(host::MgbCoding::run_length);
  if (coding == Coding::run_length) return runs;
  std::vector<uint8_t> raw = file(host::MgbCoding::raw);
  // On a tie the raw file wins.
  return runs.size() < raw.size() ? runs : raw;
}

std::vector<uint8_t> encode_grey_bmp(const LevelImage& levels) {
  std::vector<uint32_t> palette;
  // Repeats the shade in all three channels: 170 gives 0xAAAAAA. Entries follow level order, so a
  // pixel's level is its palette index.
  for (uint8_t shade : level_shade)
    palette.push_back(uint32_t{shade} * 0x010101u);
  return host::encode_bmp(levels.width, levels.height, 4, palette,
                          [&](int x, int y) { return uint32_t{levels.at(x, y)}; });
}

} // namespace vistrell::convert
