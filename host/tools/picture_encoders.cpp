/*
 * Builds BMP and MGB files in memory from pixels or rows that callbacks supply. `encode_bmp` works
 * alone, while `encode_mgb` packs grey levels and passes the rows to `encode_mgb_rows`, which
 * stores them raw or through `run_length_packets`. Both formats are written bottom row first
 * although the callbacks count y from the top, so the row loops run downwards.
 */
#include "host/tools/picture_encoders.h"

#include <algorithm>
#include <cstddef>

namespace vistrell::host {
namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// One row of packed levels, leftmost pixel in the low bits.
std::vector<uint8_t> packed_row(int width, int y, const LevelPixel& level) {
  // Rounds up to whole bytes: 5 pixels take 2, and the unused high bits stay 0.
  std::vector<uint8_t> row((static_cast<std::size_t>(width) + 3) / 4, 0);
  for (int x = 0; x < width; ++x) {
    // Levels 0, 1, 2, 3 from the left give 0xE4.
    row[static_cast<std::size_t>(x / 4)] |=
        static_cast<uint8_t>((level(x, y) & 3) << (2 * (x % 4)));
  }
  return row;
}

} // namespace

std::vector<uint8_t> encode_bmp(int width, int height, int bits,
                                const std::vector<uint32_t>& palette, const BmpPixel& pixel) {
  const uint32_t entries = bits == 24 ? 0u : (1u << bits);
  // BMP rows are padded to a multiple of four bytes: 5 pixels of 24 bits need 15 and take 16.
  const uint32_t stride =
      ((static_cast<uint32_t>(width) * static_cast<uint32_t>(bits) + 31) / 32) * 4;
  // 54 is the 14-byte file header plus the 40-byte info header; the palette follows them.
  const uint32_t offset = 54 + 4 * entries;
  const uint32_t data_size = stride * static_cast<uint32_t>(height);
  std::vector<uint8_t> out;
  out.reserve(offset + data_size);
  out.push_back('B');
  out.push_back('M');
  put32(out, offset + data_size);
  put32(out, 0);
  put32(out, offset);
  put32(out, 40);
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));
  put16(out, 1);
  put16(out, static_cast<uint32_t>(bits));
  put32(out, 0); // no compression
  put32(out, data_size);
  // Resolution across and down in pixels per metre, about 72 dots per inch.
  put32(out, 2835);
  put32(out, 2835);
  // Zero colours used means the full palette for the depth, which is what gets written below.
  put32(out, 0);
  put32(out, 0);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint32_t rgb = i < palette.size() ? palette[i] : 0;
    // BMP palette entries are stored blue, green, red and a zero byte.
    out.push_back(static_cast<uint8_t>(rgb & 0xFF));
    out.push_back(static_cast<uint8_t>((rgb >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>((rgb >> 16) & 0xFF));
    out.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {
    // Starting from zeros gives clean padding and lets the cases below merge pixels with `|=`.
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < width; ++x) {
      const uint32_t v = pixel(x, y);
      const auto ux = static_cast<std::size_t>(x);
      switch (bits) {
      case 1:
        row[ux / 8] |= static_cast<uint8_t>((v & 1) << (7 - ux % 8));
        break;
      case 4:
        // The left pixel of a pair goes into the high four bits.
        row[ux / 2] |= static_cast<uint8_t>((v & 15) << (ux % 2 == 0 ? 4 : 0));
        break;
      case 8:
        row[ux] = static_cast<uint8_t>(v);
        break;
      default:
        row[3 * ux] = static_cast<uint8_t>(v & 0xFF);
        row[3 * ux + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        row[3 * ux + 2] = static_cast<uint8_t>((v >> 16) & 0xFF);
        break;
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<uint8_t> encode_mgb(int width, int height, MgbCoding coding, const LevelPixel& level) {
  return encode_mgb_rows(width, height, coding, [&](int y) { return packed_row(width, y, level); });
}

std::vector<uint8_t> encode_mgb_rows(int width, int height, MgbCoding coding, const PackedRow& row,
                                     LongRows long_rows) {
  std::vector<uint8_t> out;
  put32(out, static_cast<uint32_t>(coding));
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));
  for (int y = height - 1; y >= 0; --y) {
    const auto bytes = row(y);
    if (coding == MgbCoding::raw) {
      out.insert(out.end(), bytes.begin(), bytes.end());
      continue;
    }
    const auto packets = run_length_packets(bytes.data(), bytes.size());
    // Packets of equal length save nothing, so they too give way to the raw row, marked by length
    // 0.
    if (long_rows == LongRows::raw && packets.size() >= bytes.size()) {
      put16(out, 0);
      out.insert(out.end(), bytes.begin(), bytes.end());
      continue;
    }
    // The length counts packet bytes, not the unpacked row.
    put16(out, static_cast<uint32_t>(packets.size()));
    out.insert(out.end(), packets.begin(), packets.end());
  }
  return out;
}

// Bytes 5 5 5 5 7 8 become 84 05 (a run of four) and 02 07 08 (two literals).
std::vector<uint8_t> run_length_packets(const uint8_t* row, std::size_t size) {
  std::vector<uint8_t> out;
  std::size_t i = 0;
  std::size_t literal_start = 0;
  const auto flush_literal = [&](std::size_t end) {
    while (literal_start < end) {
      // At most 127 keeps the top bit clear, since that bit marks a run; 200 literals split into
      // 127 and 73.
      const std::size_t count = std::min<std::size_t>(end - literal_start, 127);
      out.push_back(static_cast<uint8_t>(count));
      out.insert(out.end(), row + literal_start, row + literal_start + count);
      literal_start += count;
    }
  };
  while (i < size) {
    std::size_t run = 1;
    while (i + run < size && run < 127 && row[i + run] == row[i])
      ++run;
    i += run;
    // A run of one or two leaves `literal_start` alone, so its bytes join the pending literal.
    if (run >= 3) {
      // `i` is already past the run, so the literal before it ends at `i - run`. It must go out
      // first to keep the row in order.
      flush_literal(i - run);
      out.push_back(static_cast<uint8_t>(0x80 | run));
      out.push_back(row[i - run]);
      literal_start = i;
    }
  }
  // Writes what follows the last run, or the whole row if it had none.
  flush_literal(size);
  return out;
}

} // namespace vistrell::host
