/*
 * Packs glyph cells into a byte string at one bit a pixel and unpacks them again to draw text. On
 * the writing side, `encode` asks a callback for each code; the overload that takes a renderer
 * supplies that callback. On the reading side, `parse` builds a sorted index over the packed
 * cells, `cell` searches it, and `from_table` wraps the result in a renderer. Both sides depend on
 * the same `parts` array, bit order and ascending code order, so a change to one of these must
 * suit both.
 */
#include "host/text/glyph_table.h"

#include <algorithm>

#include "host/common/cp932.h"
#include "host/text/font.h"
#include "host/text/glyph_source.h"

namespace vistrell::host {
namespace {

constexpr char tag[] = "VGLYPHS1";
// Leaves out the literal's closing zero, so the tag takes eight bytes in the table.
constexpr std::size_t tag_size = sizeof tag - 1;
constexpr int rows = TextRenderer::cell_height;

struct Part {
  uint32_t codes; // 256 or 65536
  int width;      // 8 or 16
  std::size_t cell_bytes() const { return static_cast<std::size_t>(width / 8 * rows); }
};
constexpr Part parts[2] = {{256, 8}, {65536, 16}};

void put_u16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

} // namespace

std::string GlyphTable::encode(std::string_view description, const GlyphFunction& glyph) {
  std::string out(tag, tag_size);
  // A description over 65535 bytes is cut, so that the length field and the bytes after it agree.
  const auto n = static_cast<uint16_t>(std::min<std::size_t>(description.size(), 0xFFFF));
  put_u16(out, n);
  out.append(description.substr(0, n));
  std::vector<uint8_t> bits;
  for (int wide = 0; wide < 2; ++wide) {
    const Part& part = parts[wide];
    std::string present(part.codes / 8, '\0');
    std::string cells;
    for (uint32_t code = 0; code < part.codes; ++code) {
      // One buffer serves all codes; emptying it keeps ink of the previous glyph out of this one.
      bits.clear();
      if (!glyph(wide != 0, static_cast<uint16_t>(code), bits)) continue;
      // Code 0x41 (65) sets bit 1 of byte 8.
      present[code / 8] = static_cast<char>(present[code / 8] | 1 << (code % 8));
      // Pads a short answer from the callback with blank pixels, so the reads below stay in range.
      bits.resize(static_cast<std::size_t>(part.width * rows), 0);
      for (int r = 0; r < rows; ++r)
        for (int byte = 0; byte < part.width / 8; ++byte) {
          // Pixels 1 0 0 0 0 0 0 1 from the left pack to 0x81.
          unsigned packed = 0;
          for (int b = 0; b < 8; ++b)
            if (bits[static_cast<std::size_t>(r * part.width + byte * 8 + b)] != 0)
              packed |= 0x80u >> b;
          cells += static_cast<char>(packed);
        }
    }
    // The bitmap comes first but is complete only after the last code, so the cells wait in their
    // own string.
    out += present;
    out += cells;
  }
  return out;
}

std::string GlyphTable::encode(const TextRenderer& text) {
  return encode(text.description(), [&text](bool wide, uint16_t code, std::vector<uint8_t>& bits) {
    // Code 0x82A0 splits into lead 0x82 and trail 0xA0; a single-byte code is the character
    // itself.
    const auto lead = static_cast<uint8_t>(wide ? code >> 8 : code);
    // A double-byte cell is drawn only after a lead byte.
    if (wide && !cp932_lead_byte(lead)) return false;
    std::string ch(1, static_cast<char>(lead));
    if (wide) ch += static_cast<char>(code & 0xFF);
    int width = 0;
    return text.glyph(ch, bits, width);
  });
}

std::optional<GlyphTable> GlyphTable::parse(std::string_view bytes, std::string* error) {
  const auto fail = [error](const char* why) -> std::optional<GlyphTable> {
    if (error) *error = std::string("glyph table: ") + why;
    return std::nullopt;
  };
  // The two extra bytes are the length field, which is read right after this test.
  if (bytes.size() < tag_size + 2 || bytes.substr(0, tag_size) != std::string_view(tag, tag_size))
    return fail("not a glyph table");
  std::size_t pos = tag_size;
  const std::size_t n = static_cast<uint8_t>(bytes[pos]) |
                        static_cast<std::size_t>(static_cast<uint8_t>(bytes[pos + 1])) << 8;
  pos += 2;
  // `pos` never passes the end, so this subtraction cannot wrap, whereas adding `n` to `pos` would
  // need its own check.
  if (bytes.size() - pos < n) return fail("cut short");
  GlyphTable table;
  table.description_ = std::string(bytes.substr(pos, n));
  pos += n;
  for (int wide = 0; wide < 2; ++wide) {
    const Part& part = parts[wide];
    if (bytes.size() - pos < part.codes / 8) return fail("cut short");
    const std::string_view present = bytes.substr(pos, part.codes / 8);
    pos += part.codes / 8;
    for (uint32_t code = 0; code < part.codes; ++code) {
      if ((static_cast<uint8_t>(present[code / 8]) >> (code % 8) & 1) == 0) continue;
      if (bytes.size() - pos < part.cell_bytes()) return fail("cut short");
      // The offset is the size of `rows_` before the cell is appended. Codes come in ascending
      // order, which gives `cell` the sorted index its binary search needs.
      table.index_[wide].emplace_back(static_cast<uint16_t>(code),
                                      static_cast<uint32_t>(table.rows_.size()));
      table.rows_.append(bytes.substr(pos, part.cell_bytes()));
      pos += part.cell_bytes();
    }
  }
  if (pos != bytes.size()) return fail("bytes after the end");
  return table;
}

bool GlyphTable::cell(bool wide, uint16_t code, std::vector<uint8_t>& bits) const {
  const Part& part = parts[wide ? 1 : 0];
  // Done before the search, so a miss still leaves a blank cell of full size.
  bits.assign(static_cast<std::size_t>(part.width * rows), 0);
  const auto& index = index_[wide ? 1 : 0];
  const auto it = std::lower_bound(index.begin(), index.end(), code,
                                   [](const auto& entry, uint16_t c) { return entry.first < c; });
  // The search stops at the first code not below the wanted one, which may be a later code.
  if (it == index.end() || it->first != code) return false;
  const char* cell = rows_.data() + it->second;
  // In a wide cell, row 1 and x 10 read byte 1 * 2 + 1 = 3, shifted right by 5.
  for (int r = 0; r < rows; ++r)
    for (int x = 0; x < part.width; ++x)
      if ((static_cast<uint8_t>(cell[r * (part.width / 8) + x / 8]) >> (7 - x % 8) & 1) != 0)
        bits[static_cast<std::size_t>(r * part.width + x)] = 1;
  return true;
}

namespace {

struct TableGlyphs final : TextRenderer::Impl {
  // Reads the description from the member, because `t` has already been moved from.
  explicit TableGlyphs(GlyphTable t) : table(std::move(t)) { description = table.description(); }
  CachedGlyph make(std::string_view ch) const override {
    CachedGlyph g;
    const bool wide = ch.size() >= 2;
    g.width = wide ? 16 : 8;
    const auto code = static_cast<uint16_t>(Impl::key(ch));
    g.found = table.cell(wide, code, g.bits);
    return g;
  }
  GlyphTable table;
};

} // namespace

// `parse` copies what it keeps, so the caller may release `bytes` afterwards. On failure the
// result is null and `parse` has set the message.
std::unique_ptr<TextRenderer> TextRenderer::from_table(std::string_view bytes, std::string* error) {
  auto table = GlyphTable::parse(bytes, error);
  if (!table) return nullptr;
  return std::unique_ptr<TextRenderer>(
      new TextRenderer(std::make_unique<TableGlyphs>(std::move(*table))));
}

} // namespace vistrell::host
