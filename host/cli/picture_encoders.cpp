/*
 * Both encoders build a whole picture file in memory from a callback that is asked for one pixel
 * at a time, and write every number low byte first. They walk the rows from the bottom up while
 * asking for y counted from the top, so callers never flip anything. encode_mgb packs each row to
 * two bits a pixel and, for run-length coding, passes it through run_length_row before storing it.
 * Nothing is kept between calls.
 */
#include "host/cli/picture_encoders.h"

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
  // Four pixels share a byte and the width is rounded up, so width 5 takes 2 bytes. Pixel 5 lands
  // in byte 1, shifted by 2 bits; unused high bits of the last byte stay 0.
  std::vector<uint8_t> row((static_cast<std::size_t>(width) + 3) / 4, 0);
  for (int x = 0; x < width; ++x) {
    row[static_cast<std::size_t>(x / 4)] |= static_cast<uint8_t>((level(x, y) & 3) << (2 * (x % 4)));
  }
  return row;
}

// Run packets for repeats of three or more, literal packets between them.
std::vector<uint8_t> run_length_row(const std::vector<uint8_t>& row) {
  std::vector<uint8_t> out;
  std::size_t i = 0;
  std::vector<uint8_t> literal;
  // A literal packet is a count of 1 to 127 with the high bit clear, then that many bytes. Longer
  // stretches are split, and with nothing gathered no packet is written.
  const auto flush = [&]() {
    std::size_t k = 0;
    while (k < literal.size()) {
      const std::size_t n = std::min<std::size_t>(127, literal.size() - k);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), literal.begin() + static_cast<std::ptrdiff_t>(k),
                 literal.begin() + static_cast<std::ptrdiff_t>(k + n));
      k += n;
    }
    literal.clear();
  };
  while (i < row.size()) {
    std::size_t run = 1;
    while (i + run < row.size() && row[i + run] == row[i] && run < 127) ++run;
    // A run packet is 0x80 plus the count, then the byte: 5 5 5 5 7 8 becomes 84 05, 02 07 08.
    // Runs stop at 127 because the count has seven bits, so 200 equal bytes become FF and C9
    // packets. A pair joins the literals, where it costs no more than a packet of its own.
    if (run >= 3) {
      flush();
      out.push_back(static_cast<uint8_t>(0x80 | run));
      out.push_back(row[i]);
    } else {
      literal.insert(literal.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                     row.begin() + static_cast<std::ptrdiff_t>(i + run));
    }
    i += run;
  }
  flush();
  return out;
}

}  // namespace

std::vector<uint8_t> encode_bmp(int width, int height, int bits, const std::vector<uint32_t>& palette,
                                const BmpPixel& pixel) {
  const uint32_t entries = bits == 24 ? 0u : (1u << bits);
  // BMP rows are padded to whole groups of four bytes: 10 pixels of 1 bit take 4 bytes, 3 pixels
  // of 24 bits take 12.
  const uint32_t stride = ((static_cast<uint32_t>(width) * static_cast<uint32_t>(bits) + 31) / 32) * 4;
  // The pixels follow 54 bytes of headers and 4 bytes for each palette entry, so they start at 62
  // for 1 bit and at 54 for 24 bits.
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
  put32(out, 0);  // no compression
  put32(out, data_size);
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint32_t rgb = i < palette.size() ? palette[i] : 0;
    out.push_back(static_cast<uint8_t>(rgb & 0xFF));
    out.push_back(static_cast<uint8_t>((rgb >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>((rgb >> 16) & 0xFF));
    out.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < width; ++x) {
      const uint32_t v = pixel(x, y);
      const auto ux = static_cast<std::size_t>(x);
      switch (bits) {
        case 1:
          // The leftmost pixel goes into the highest bits, the opposite of packed_row.
          row[ux / 8] |= static_cast<uint8_t>((v & 1) << (7 - ux % 8));
          break;
        case 4:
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
  std::vector<uint8_t> out;
  put32(out, static_cast<uint32_t>(coding));
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));
  for (int y = height - 1; y >= 0; --y) {
    const auto row = packed_row(width, y, level);
    if (coding == MgbCoding::raw) {
      out.insert(out.end(), row.begin(), row.end());
      continue;
    }
    const auto packets = run_length_row(row);
    // A coded row varies in length, so its byte count goes before it; a raw row's length follows
    // from the width.
    put16(out, static_cast<uint32_t>(packets.size()));
    out.insert(out.end(), packets.begin(), packets.end());
  }
  return out;
}

}  // namespace vistrell::host
