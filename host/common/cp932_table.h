// Code page 932 as a table: every character's code point, written once from
// iconv (at build time) and read where iconv is not at hand (the browser
// build). Conversions over the table answer as the iconv ones of cp932.h.
//
// Layout, little-endian: "VCP932T1", u32 n, n pairs (u16 code, u16 code
// point) sorted by code; u32 m, m pairs (u16 code point, u16 code) sorted by
// code point. A code is the byte of a single-byte character or
// lead << 8 | trail of a double-byte one; every code point lies in the
// Basic Multilingual Plane.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vistrell::host {

class Cp932Table {
public:
  // std::nullopt with a message in *error when the bytes are not a table.
  static std::optional<Cp932Table> parse(std::string_view bytes, std::string* error);
  // Writes a table from both directions' pairs (any order).
  static std::string encode(std::vector<std::pair<uint16_t, uint16_t>> to_unicode,
                            std::vector<std::pair<uint16_t, uint16_t>> from_unicode);
  // The table of iconv's CP932 (every single byte and byte pair, every code
  // point); std::nullopt with a message when iconv lacks it. Native builds
  // only (cp932_table_iconv.cpp).
  static std::optional<std::string> from_iconv(std::string* error);

  // The code point of a code; std::nullopt when it does not convert.
  std::optional<char32_t> code_point(uint16_t code) const;
  // The code of a code point; std::nullopt when code page 932 has none.
  std::optional<uint16_t> code_of(char32_t code_point) const;

  // Code page 932 bytes to UTF-8. strict: std::nullopt at the first byte
  // that does not convert; otherwise each such byte becomes `replacement`
  // and the next byte is read as the start of a character.
  std::optional<std::string> to_utf8(std::string_view cp932, bool strict,
                                     std::string_view replacement = {}) const;
  // UTF-8 to code page 932; std::nullopt for bytes that are not UTF-8 or a
  // character without a code page 932 form.
  std::optional<std::string> from_utf8(std::string_view utf8) const;
  // The code point of the character at the start of `one_char` (one or two
  // bytes), 0 when they do not convert.
  char32_t char_to_utf32(std::string_view one_char) const;

private:
  std::vector<std::pair<uint16_t, uint16_t>> to_unicode_;   // sorted by code
  std::vector<std::pair<uint16_t, uint16_t>> from_unicode_; // sorted by code point
};

} // namespace vistrell::host
