/*
 * Draws code page 932 text into 2-bit screen memory with glyphs rendered by FreeType. The open
 * functions load fonts into the Face objects of an Impl; draw and glyph then split text with
 * char_length and fetch cells through Impl::lookup, which calls make on first use and the cache
 * after that. make tries the JIS bitmap fonts before the Unicode font. One mutex guards the cache
 * and the faces, so lookup must run with it held.
 */
#include "host/text/font.h"

#include <ft2build.h>

#include "host/common/cp932.h"
#include FT_FREETYPE_H
#include FT_BDF_H

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace vistrell::host {
namespace {

constexpr int kCell = TextRenderer::cell_height;

// The gap between the ranges holds the half-width katakana, 0xA1 to 0xDF, which are single bytes.
bool is_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool is_trail_byte(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Shift-JIS pair to its JIS X 0208 code (row << 8 | cell), 0 when the pair
// lies outside the 94 x 94 table.
unsigned sjis_to_jis(uint8_t lead, uint8_t trail) {
  if (!is_lead_byte(lead) || !is_trail_byte(trail)) return 0;
  // The second range continues the first: 0x9F gives 30 and 0xE0 gives 31.
  unsigned s1 = lead >= 0xE0 ? lead - 0xC1u : lead - 0x81u; // 0..59
  // Each lead byte covers two rows of 94 cells, and the trail byte picks the row. For 0x88 0x9F,
  // s1 is 7 and row 0x2F; the trail moves it to row 0x30, cell 0x21, so the result is 0x3021.
  unsigned row = s1 * 2 + 0x21;
  unsigned cell;
  if (trail >= 0x9F) {
    row += 1;
    cell = trail - 0x7Eu;
  } else {
    // Trail bytes skip 0x7F, so one more is taken off from 0x80 on: 0x7E gives cell 0x5F and 0x80
    // gives 0x60.
    cell = trail - (trail >= 0x80 ? 0x20u : 0x1Fu);
  }
  // Lead bytes from 0xF0 up land at row 0x7F or beyond, outside the table.
  if (row > 0x7E || cell < 0x21 || cell > 0x7E) return 0;
  return row << 8 | cell;
}

struct FtLibrary {
  FT_Library handle = nullptr;
  FtLibrary() {
    // A null handle tells TextRenderer::open that FreeType did not start.
    if (FT_Init_FreeType(&handle) != 0) handle = nullptr;
  }
  ~FtLibrary() {
    if (handle) FT_Done_FreeType(handle);
  }
  FtLibrary(const FtLibrary&) = delete;
  FtLibrary& operator=(const FtLibrary&) = delete;
};

// One font, drawn into cells 16 rows high. A Face that was never opened tests false and renders
// nothing, which is how make knows which fonts it has. When open fails after loading, face_ stays
// set and the destructor releases it.
class Face {
public:
  Face() = default;
  ~Face() {
    if (face_) FT_Done_Face(face_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  bool open(FT_Library lib, const std::filesystem::path& path, bool want_unicode,
            std::string* error) {
    if (FT_New_Face(lib, path.c_str(), 0, &face_) != 0) {
      face_ = nullptr;
      return fail(error, "cannot load font " + path.string());
    }
    if (face_->num_charmaps < 1) return fail(error, "font has no character map: " + path.string());
    if (want_unicode) {
      if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0)
        return fail(error, "font has no Unicode map: " + path.string());
      // Width 0 tells FreeType to use the same value as the height.
      if (FT_Set_Pixel_Sizes(face_, 0, kCell) != 0)
        return fail(error, "font cannot be set to 16 pixels: " + path.string());
    } else {
      // The JIS bitmap fonts carry one native charmap; its codes are JIS codes.
      if (FT_Set_Charmap(face_, face_->charmaps[0]) != 0)
        return fail(error, "cannot select the font's character map: " + path.string());
      if (face_->num_fixed_sizes < 1 || FT_Select_Size(face_, 0) != 0)
        return fail(error, "font has no bitmap strike: " + path.string());
      if (face_->available_sizes[0].height != kCell)
        return fail(error, "font is not 16 dots high: " + path.string());
      const char* encoding = nullptr;
      const char* registry = nullptr;
      // The name is copied because the string belongs to the face. If the call fails, registry_
      // stays empty.
      if (FT_Get_BDF_Charset_ID(face_, &encoding, &registry) == 0 && registry) registry_ = registry;
    }
    // FreeType gives the ascender in 1/64 pixel, so 896 means 14 rows above the baseline. A value
    // that does not fit the cell falls back to 14.
    ascent_ = static_cast<int>(face_->size->metrics.ascender / 64);
    if (ascent_ <= 0 || ascent_ > kCell) ascent_ = kCell - 2;
    return true;
  }

  const std::string& registry() const { return registry_; }

  // Renders the glyph of `code` into a cell of `width` x 16 (one byte a
  // pixel). False when the font has no glyph for it.
  bool render(unsigned code, int width, std::vector<uint8_t>& bits) const {
    // Clearing first means a false return still leaves a blank cell of the full size.
    bits.assign(static_cast<std::size_t>(width * kCell), 0);
    if (!face_) return false;
    FT_UInt index = FT_Get_Char_Index(face_, code);
    // Index 0 is the font's missing-glyph box. Refusing it lets make go on to the next font.
    if (index == 0) return false;
    if (FT_Load_Glyph(face_, index,
                      FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME |
                          FT_LOAD_NO_HINTING) != 0)
      return false;
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // bitmap_top counts up from the baseline while cell rows count down from the top: ascent 14
    // and bitmap_top 12 start the glyph at row 2.
    const int top = ascent_ - slot->bitmap_top;
    const int left = slot->bitmap_left;
    const int rows = static_cast<int>(bm.rows);
    const int cols = static_cast<int>(bm.width);
    for (int r = 0; r < rows; ++r) {
      const int y = top + r;
      // Glyph parts outside the cell are cut off here and in the column test below, which keeps
      // the writes inside bits.
      if (y < 0 || y >= kCell) continue;
      // A negative pitch means the rows are stored bottom up, so picture row r is row rows - 1 - r
      // of the buffer.
      const unsigned char* line =
          bm.pitch >= 0 ? bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch
                        : bm.buffer + static_cast<std::ptrdiff_t>(rows - 1 - r) * -bm.pitch;
      for (int c = 0; c < cols; ++c) {
        const int x = left + c;
        if (x < 0 || x >= width) continue;
        bool ink = false;
        // Mono bitmaps pack eight pixels in a byte, leftmost in the top bit: column 10 is bit 5 of
        // byte 1. Gray ones count as ink from half level up.
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
          ink = (line[c / 8] >> (7 - c % 8) & 1) != 0;
        else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
          ink = line[c] >= 128;
        if (ink) bits[static_cast<std::size_t>(y * width + x)] = 1;
      }
    }
    // A glyph without ink, such as a space, still counts as found.
    return true;
  }

  explicit operator bool() const { return face_ != nullptr; }

private:
  static bool fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
  }
  FT_Face face_ = nullptr;
  int ascent_ = kCell - 2;
  std::string registry_;
};

struct CachedGlyph {
  bool found = false;
  int width = 8;
  std::vector<uint8_t> bits;
};

// Four pixels share a byte, the leftmost in the lowest two bits: x = 5 is bits 2 and 3 of byte 1.
// The other three are kept. Nothing is checked here, so the caller must clip first.
void put_pixel(uint8_t* screen, int x, int y, uint8_t level) {
  uint8_t& byte = screen[y * TextRenderer::row_bytes + x / 4];
  const unsigned shift = static_cast<unsigned>(x % 4) * 2;
  byte = static_cast<uint8_t>((byte & ~(3u << shift)) | (level & 3u) << shift);
}

} // namespace

struct TextRenderer::Impl {
  // Must stay declared before the faces: members are destroyed in reverse order, and
  // FT_Done_FreeType would free faces still to be released.
  FtLibrary lib;
  Face single_face; // JIS X 0201
  Face double_face; // JIS X 0208
  Face unicode_face;
  bool single_is_jis_roman = true; // false: ISO 8859-1 mapping, katakana absent
  std::string description;
  mutable std::mutex mutex;
  mutable std::unordered_map<uint16_t, CachedGlyph> cache;

  // Code of the character as a cache key: the byte, or lead << 8 | trail.
  static uint16_t key(std::string_view ch) {
    const auto b0 = static_cast<uint8_t>(ch[0]);
    // Lead bytes start at 0x81, so pair keys are 0x8100 or more and cannot meet a single byte's
    // key.
    if (ch.size() >= 2) return static_cast<uint16_t>(b0 << 8 | static_cast<uint8_t>(ch[1]));
    return b0;
  }

  CachedGlyph make(std::string_view ch) const {
    CachedGlyph g;
    const auto b0 = static_cast<uint8_t>(ch[0]);
    const bool wide = ch.size() >= 2;
    g.width = wide ? 16 : 8;
    if (wide && double_face) {
      // Pairs outside JIS X 0208 give 0 and are left to the Unicode font.
      if (unsigned jis = sjis_to_jis(b0, static_cast<uint8_t>(ch[1])); jis != 0)
        g.found = double_face.render(jis, g.width, g.bits);
    } else if (!wide && single_face) {
      // In an ISO 8859-1 font the bytes from 0x80 up are other characters, so katakana must come
      // from the Unicode font instead.
      bool mapped = single_is_jis_roman || b0 < 0x80;
      if (mapped) g.found = single_face.render(b0, g.width, g.bits);
    }
    if (!g.found && unicode_face) {
      if (char32_t cp = cp932_char_to_utf32(ch); cp != 0)
        g.found = unicode_face.render(static_cast<unsigned>(cp), g.width, g.bits);
    }
    // draw indexes the whole cell even for a missing glyph, and bits is still empty here if no
    // font was asked.
    if (!g.found) g.bits.assign(static_cast<std::size_t>(g.width * kCell), 0);
    return g;
  }

  const CachedGlyph& lookup(std::string_view ch) const {
    const uint16_t k = key(ch);
    auto it = cache.find(k);
    // Missing characters are cached too, so the fonts are searched once per character. References
    // into an unordered_map survive later insertions.
    if (it == cache.end()) it = cache.emplace(k, make(ch)).first;
    return it->second;
  }
};

TextRenderer::TextRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because unique_ptr needs the complete Impl to delete it.
TextRenderer::~TextRenderer() = default;

std::unique_ptr<TextRenderer> TextRenderer::open(std::string* error) {
  const std::filesystem::path misc = "/usr/share/fonts/X11/misc";
  FontPaths paths;
  // The pair is taken only when both files exist, since the other open refuses half a pair.
  if (std::filesystem::exists(misc / "shnmk16.pcf.gz") &&
      std::filesystem::exists(misc / "shnm8x16r.pcf.gz")) {
    paths.double_byte = misc / "shnmk16.pcf.gz";
    paths.single_byte = misc / "shnm8x16r.pcf.gz";
  }
  // Unifont fills in what the bitmap pair lacks, or stands in for it.
  const std::filesystem::path unifont = "/usr/share/fonts/opentype/unifont/unifont_jp.otf";
  if (std::filesystem::exists(unifont)) paths.unicode = unifont;
  if (paths.double_byte.empty() && paths.unicode.empty()) {
    if (error) *error = "no Japanese 16-dot font found (install xfonts-shinonome or fonts-unifont)";
    return nullptr;
  }
  std::string first_error;
  // The first message is held back: if Unifont alone then loads, the caller's error stays
  // untouched, and if both attempts fail the first cause is reported.
  if (auto r = open(paths, &first_error)) return r;
  if (!paths.double_byte.empty() && !paths.unicode.empty()) {
    // The bitmap pair failed; try Unifont alone.
    FontPaths alone;
    alone.unicode = paths.unicode;
    if (auto r = open(alone, error)) return r;
  }
  if (error) *error = first_error;
  return nullptr;
}

std::unique_ptr<TextRenderer> TextRenderer::open(const FontPaths& paths, std::string* error) {
  auto impl = std::make_unique<Impl>();
  if (!impl->lib.handle) {
    if (error) *error = "FreeType does not start";
    return nullptr;
  }
  const bool pair = !paths.double_byte.empty() || !paths.single_byte.empty();
  if (pair) {
    if (paths.double_byte.empty() || paths.single_byte.empty()) {
      if (error) *error = "a bitmap font pair needs both the single-byte and double-byte font";
      return nullptr;
    }
    if (!impl->double_face.open(impl->lib.handle, paths.double_byte, false, error) ||
        !impl->single_face.open(impl->lib.handle, paths.single_byte, false, error))
      return nullptr;
    const std::string& reg = impl->single_face.registry();
    // rfind from position 0 is a prefix test, so JISX0201.1976 passes. A font that names no
    // registry is taken as JIS X 0201.
    impl->single_is_jis_roman = reg.rfind("JISX0201", 0) == 0 || reg.empty();
    impl->description =
        paths.single_byte.filename().string() + " + " + paths.double_byte.filename().string();
  }
  if (!paths.unicode.empty()) {
    if (!impl->unicode_face.open(impl->lib.handle, paths.unicode, true, error)) return nullptr;
    // One trial conversion at start-up; if it failed later, characters would just silently come
    // out blank.
    if (cp932_char_to_utf32("A") != U'A') {
      if (error) *error = "iconv cannot convert CP932 to UTF-32";
      return nullptr;
    }
    if (!impl->description.empty()) impl->description += ", ";
    impl->description += paths.unicode.filename().string();
  }
  if (impl->description.empty()) {
    if (error) *error = "no font given";
    return nullptr;
  }
  return std::unique_ptr<TextRenderer>(new TextRenderer(std::move(impl)));
}

const std::string& TextRenderer::description() const { return impl_->description; }

std::size_t TextRenderer::char_length(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (is_lead_byte(static_cast<uint8_t>(text[pos])) && pos + 1 < text.size()) return 2;
  return 1;
}

// Splits text with char_length as draw does, so the width matches the cells drawn: one katakana
// byte and one pair give 8 + 16 = 24.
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
  // Only the first character counts; bytes after it are ignored.
  std::string_view ch = one_char_cp932.substr(0, char_length(one_char_cp932, 0));
  std::lock_guard lock(impl_->mutex);
  const CachedGlyph& g = impl_->lookup(ch);
  // Copied under the lock, so the caller never holds a reference into the cache.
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
  // At y = -5 rows 5 to 15 are drawn, at y = 230 rows 0 to 9. The wider type keeps -top from
  // overflowing for the lowest int.
  const int row_begin = static_cast<int>(std::clamp(-top, 0LL, 1LL * kCell));
  const int row_end = static_cast<int>(std::clamp(screen_height - top, 0LL, 1LL * kCell));
  if (row_end <= row_begin) return;
  std::lock_guard lock(impl_->mutex);
  long long cell_x = x; // wide enough for any text length
  for (std::size_t pos = 0; pos < cp932.size() && cell_x < screen_width;) {
    const std::size_t n = char_length(cp932, pos);
    const int width = n == 2 ? 16 : 8;
    // Cells wholly left of the screen are skipped without making their glyph, but still advance
    // the position.
    if (cell_x + width > 0) {
      const CachedGlyph& g = impl_->lookup(cp932.substr(pos, n));
      const int x0 = static_cast<int>(cell_x);
      // Clips columns as the rows were clipped: x0 = -3 starts at column 3, and x0 = 636 stops
      // after column 3.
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
