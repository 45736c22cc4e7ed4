// A glyph table: the cells of every character a text renderer can draw,
// written once (at build time, from the installed fonts through FreeType)
// and read where no font library is at hand (the browser build).
//
// Layout, all numbers little-endian:
//   "VGLYPHS1"                      8 bytes
//   u16 n, n bytes                  the description of the fonts it came from
//   single-byte part: 256 codes, cells 8 x 16, one byte a row (leftmost pixel
//     in the top bit); double-byte part: 65536 codes (lead << 8 | trail),
//     cells 16 x 16, two bytes a row. Each part is a bitmap of the codes that
//     have a glyph (code c at byte c / 8, bit c % 8), then the cells of those
//     codes in ascending order.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrell::host {

class TextRenderer;

class GlyphTable {
public:
  // Reads a table; std::nullopt with a message in *error when the bytes are
  // not a whole table (wrong tag, cut short, bytes left over).
  static std::optional<GlyphTable> parse(std::string_view bytes, std::string* error);

  // The cell of a single-byte code (width 8) or a double-byte code (width
  // 16): 16 rows of `width` bytes, 1 for ink. False and an empty cell when
  // the table has no glyph for it.
  bool cell(bool wide, uint16_t code, std::vector<uint8_t>& bits) const;

  const std::string& description() const { return description_; }
  std::size_t glyph_count() const { return index_[0].size() + index_[1].size(); }

  // Writes a table. `glyph(wide, code, bits)` gives a code's cell as above
  // and says whether it has one; it is asked for every code of both parts.
  using GlyphFunction = std::function<bool(bool wide, uint16_t code, std::vector<uint8_t>& bits)>;
  static std::string encode(std::string_view description, const GlyphFunction& glyph);
  // The table of everything `text` draws: each single byte, and each lead
  // byte followed by any byte.
  static std::string encode(const TextRenderer& text);

private:
  std::string description_;
  // For each part: the code -> offset of its packed cell in rows_ (absent: none).
  std::vector<std::pair<uint16_t, uint32_t>> index_[2];
  std::string rows_;
};

} // namespace vistrell::host
