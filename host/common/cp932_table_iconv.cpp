// The code page 932 table made from iconv (native builds only).
#include "host/common/cp932.h"
#include "host/common/cp932_table.h"

namespace vistrell::host {
namespace {

// Needs at least four bytes; add tests the size before calling it.
uint32_t le32(const std::string& s) {
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// Both directions of code page 932 through iconv; false with a message when
// iconv gives something the table cannot hold.
bool cp932_pairs(std::vector<std::pair<uint16_t, uint16_t>>& to,
                 std::vector<std::pair<uint16_t, uint16_t>>& from, std::string* error) {
  // With the byte order named, iconv adds no byte order mark, so one character is exactly four
  // bytes.
  IconvHandle decode("UTF-32LE", "CP932");
  IconvHandle encode("CP932", "UTF-32LE");
  if (!decode.valid() || !encode.valid()) {
    *error = "iconv has no CP932";
    return false;
  }
  // Returns false in two cases: iconv does not convert the bytes, which leaves *error empty, or
  // the result does not fit the table, which sets it. The loops below tell them apart by that, so
  // *error must be empty on entry.
  const auto add = [&](uint16_t code, const std::string& in) {
    const auto out = decode.convert(in);
    if (!out) return false;
    if (out->size() != 4 || le32(*out) > 0xFFFF) {
      *error = "code " + std::to_string(code) + " is not one character of the BMP";
      return false;
    }
    to.emplace_back(code, static_cast<uint16_t>(le32(*out)));
    return true;
  };
  // A byte that converts alone is not tried as a lead byte, which matches to_utf8 looking up the
  // single byte first.
  for (unsigned b = 0; b < 256; ++b) {
    if (add(static_cast<uint16_t>(b), std::string(1, static_cast<char>(b)))) continue;
    if (!error->empty()) return false;
    for (unsigned t = 0; t < 256; ++t) {
      const std::string pair{static_cast<char>(b), static_cast<char>(t)};
      if (!add(static_cast<uint16_t>(b << 8 | t), pair) && !error->empty()) return false;
    }
  }
  // Asked of iconv separately instead of turning `to` around: several codes can share a code
  // point, and iconv picks the one to write.
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not characters and have no UTF-32 form.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string in{static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8 & 0xFF),
                         static_cast<char>(cp >> 16 & 0xFF), '\0'};
    const auto out = encode.convert(in);
    // iconv writes nothing for the language tags (U+E0000-E007F); the table
    // leaves them out.
    if (!out || out->empty()) continue;
    if (cp > 0xFFFF || out->size() > 2) {
      *error = "code point " + std::to_string(cp) + " gives no single code";
      return false;
    }
    const auto b0 = static_cast<uint8_t>((*out)[0]);
    // For U+3042 iconv gives 82 A0, stored as 0x82A0.
    const uint16_t code =
        out->size() == 1 ? b0 : static_cast<uint16_t>(b0 << 8 | static_cast<uint8_t>((*out)[1]));
    from.emplace_back(static_cast<uint16_t>(cp), code);
  }
  return true;
}

} // namespace

std::optional<std::string> Cp932Table::from_iconv(std::string* error) {
  std::vector<std::pair<uint16_t, uint16_t>> to, from;
  // Starts empty, as cp932_pairs requires, and is copied out only on failure.
  std::string why;
  if (!cp932_pairs(to, from, &why)) {
    if (error) *error = why;
    return std::nullopt;
  }
  return encode(std::move(to), std::move(from));
}

} // namespace vistrell::host
