// The browser build's fonts and code page 932: the tables the native build
// made (apps/vistrell-web-tables), packed with the program at
// /vistrell/glyphs.vgt and /vistrell/cp932.vct. They stand in for the
// FreeType fonts of host/text/font_freetype.cpp and the iconv conversions of
// host/common/cp932.cpp, which this build does not compile.
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

#include "host/common/cp932.h"
#include "host/common/cp932_table.h"
#include "host/text/font.h"

namespace vistrell::host {
namespace {

constexpr char glyph_file[] = "/vistrell/glyphs.vgt";
constexpr char cp932_file[] = "/vistrell/cp932.vct";

std::optional<std::string> read_whole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The code page 932 table, read on first use; without it every conversion
// of a byte above 0x7F fails as iconv without CP932 would.
const Cp932Table* cp932_table() {
  static std::once_flag once;
  static std::optional<Cp932Table> table;
  std::call_once(once, [] {
    if (const auto bytes = read_whole(cp932_file)) table = Cp932Table::parse(*bytes, nullptr);
  });
  return table ? &*table : nullptr;
}

bool ascii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  return true;
}

} // namespace

std::unique_ptr<TextRenderer> TextRenderer::open(std::string* error) {
  const auto bytes = read_whole(glyph_file);
  if (!bytes) {
    if (error) *error = std::string("no glyph table at ") + glyph_file;
    return nullptr;
  }
  return from_table(*bytes, error);
}

// The table is small and read at once: there is nothing to put off.
std::unique_ptr<TextRenderer> TextRenderer::open_when_used(std::string* error) {
  return open(error);
}

std::optional<std::string> cp932_to_utf8(std::string_view cp932) {
  if (const Cp932Table* t = cp932_table()) return t->to_utf8(cp932, true);
  if (ascii(cp932)) return std::string(cp932);
  return std::nullopt;
}

std::optional<std::string> utf8_to_cp932(std::string_view utf8) {
  if (const Cp932Table* t = cp932_table()) return t->from_utf8(utf8);
  if (ascii(utf8)) return std::string(utf8);
  return std::nullopt;
}

std::string cp932_text_to_utf8(std::string_view cp932) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  if (const Cp932Table* t = cp932_table()) return *t->to_utf8(cp932, false, replacement);
  std::string out;
  for (const char c : cp932)
    if (static_cast<unsigned char>(c) < 0x80)
      out += c;
    else
      out += replacement;
  return out;
}

char32_t cp932_char_to_utf32(std::string_view one_char) {
  if (const Cp932Table* t = cp932_table()) return t->char_to_utf32(one_char);
  return 0;
}

} // namespace vistrell::host
