// Text drawing into the panel's screen memory with a Japanese 16-dot bitmap
// font: code page 932 bytes in, 2-bit pixels out.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrell::host {

// Where the glyphs come from. Either the pair of JIS-encoded bitmap fonts
// (single_byte + double_byte, both needed) or one Unicode font (unicode).
// When both kinds are given, the pair is used.
struct FontPaths {
  std::filesystem::path single_byte; // 8 x 16, JIS X 0201 (ASCII/roman + half-width katakana)
  std::filesystem::path double_byte; // 16 x 16, JIS X 0208
  std::filesystem::path unicode;     // 16-pixel Unicode bitmap font (e.g. unifont_jp.otf)
};

class TextRenderer {
public:
  // Screen memory layout: 240 rows of 256 bytes, 160 bytes of each visible.
  static constexpr int screen_width = 640;
  static constexpr int screen_height = 240;
  static constexpr int row_bytes = 256;
  static constexpr int cell_height = 16;

  // Opens the installed fonts: Shinonome 16-dot PCF files first, else
  // Unifont's Japanese OTF. nullptr with a message in *error when none loads.
  static std::unique_ptr<TextRenderer> open(std::string* error);
  static std::unique_ptr<TextRenderer> open(const FontPaths& paths, std::string* error);

  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Draws the text with its top-left corner at (x, y). A single-byte
  // character fills an 8 x 16 cell, a double-byte one (lead 0x81-0x9F,
  // 0xE0-0xFC) a 16 x 16 cell. Ink pixels get level `ink`; the cell's other
  // pixels get `paper` when given, else stay as they are. Everything outside
  // the visible 640 x 240 is clipped. Characters without a glyph leave an
  // empty cell (painted with paper when opaque).
  void draw(uint8_t* screen, int x, int y, std::string_view cp932, uint8_t ink,
            std::optional<uint8_t> paper) const;

  // The font's own bitmap of one character: 16 rows of `width` (8 or 16)
  // bytes, 1 for ink, 0 for none. False (bits cleared, width set to the
  // cell width) when the font has no glyph for it.
  bool glyph(std::string_view one_char_cp932, std::vector<uint8_t>& bits, int& width) const;

  // Which fonts were loaded, for messages and --help.
  const std::string& description() const;

  // Byte length of the character starting at text[pos]: 2 for a lead byte
  // followed by another byte, else 1.
  static std::size_t char_length(std::string_view text, std::size_t pos);
  // Pixel width of a text: 8 per single-byte, 16 per double-byte character.
  static int text_width(std::string_view cp932);

  struct Impl;

private:
  explicit TextRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

} // namespace vistrell::host
