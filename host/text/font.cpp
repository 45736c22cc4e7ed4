// Drawing and measuring text; the glyphs come from a TextRenderer::Impl
// (font_freetype.cpp for the installed fonts, glyph_table.cpp for a table).
#include "host/text/font.h"

#include <algorithm>

#include "host/common/cp932.h"
#include "host/text/glyph_source.h"

namespace vistrell::host {
namespace {

constexpr int kCell = TextRenderer::cell_height;

void put_pixel(uint8_t* screen, int x, int y, uint8_t level) {
  uint8_t& byte = screen[y * TextRenderer::row_bytes + x / 4];
  const unsigned shift = static_cast<unsigned>(x % 4) * 2;
  byte = static_cast<uint8_t>((byte & ~(3u << shift)) | (level & 3u) << shift);
}

} // namespace

TextRenderer::TextRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TextRenderer::~TextRenderer() = default;

const std::string& TextRenderer::description() const { return impl_->description; }

std::string TextRenderer::problem() const { return impl_->problem(); }

std::size_t TextRenderer::char_length(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (cp932_lead_byte(static_cast<uint8_t>(text[pos])) && pos + 1 < text.size()) return 2;
  return 1;
}

int TextRenderer::text_width(std::string_view cp932) {
  int width = 0;
  for (std::size_t pos = 0; pos < cp932.size();) {
    const std::size_t n = char_length(cp932, pos);
    width += n == 2 ? 16 : 8;
    pos += n;
  }
  return width;
}

bool TextRenderer::glyph(std::string_view one_char_cp932, std::vector<uint8_t>& bits,
                         int& width) const {
  if (one_char_cp932.empty()) {
    bits.clear();
    width = 0;
    return false;
  }
  std::string_view ch = one_char_cp932.substr(0, char_length(one_char_cp932, 0));
  std::lock_guard lock(impl_->mutex);
  const CachedGlyph& g = impl_->lookup(ch);
  bits = g.bits;
  width = g.width;
  return g.found;
}

void TextRenderer::draw(uint8_t* screen, int x, int y, std::string_view cp932, uint8_t ink,
                        std::optional<uint8_t> paper) const {
  if (!screen) return;
  ink &= 3;
  if (paper) *paper &= 3;
  // Rows of the cells that are on screen; nothing to do when none are.
  const long long top = y;
  const int row_begin = static_cast<int>(std::clamp(-top, 0LL, 1LL * kCell));
  const int row_end = static_cast<int>(std::clamp(screen_height - top, 0LL, 1LL * kCell));
  if (row_end <= row_begin || !impl_->draws()) return;
  std::lock_guard lock(impl_->mutex);
  long long cell_x = x; // wide enough for any text length
  for (std::size_t pos = 0; pos < cp932.size() && cell_x < screen_width;) {
    const std::size_t n = char_length(cp932, pos);
    const int width = n == 2 ? 16 : 8;
    if (cell_x + width > 0) {
      const CachedGlyph& g = impl_->lookup(cp932.substr(pos, n));
      const int x0 = static_cast<int>(cell_x);
      const int col_begin = std::max(0, -x0);
      const int col_end = std::min(width, screen_width - x0);
      for (int r = row_begin; r < row_end; ++r) {
        for (int c = col_begin; c < col_end; ++c) {
          const bool on = g.bits[static_cast<std::size_t>(r * g.width + c)] != 0;
          if (on)
            put_pixel(screen, x0 + c, y + r, ink);
          else if (paper)
            put_pixel(screen, x0 + c, y + r, *paper);
        }
      }
    }
    cell_x += width;
    pos += n;
  }
}

} // namespace vistrell::host
