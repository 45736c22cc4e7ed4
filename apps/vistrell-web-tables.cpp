// vistrell-web-tables OUT: writes the tables the browser build draws and
// converts text with, made here from what the native build uses:
//   OUT/glyphs.vgt  the cell of every character the installed fonts give
//                   (host/text/glyph_table.h)
//   OUT/cp932.vct   code page 932 both ways as iconv converts it
//                   (host/common/cp932_table.h)
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/common/cp932_table.h"
#include "host/text/font.h"
#include "host/text/glyph_table.h"

namespace {

bool write_file(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "vistrell-web-tables: cannot write " << file.string() << '\n';
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vistrell-web-tables OUT\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);

  std::string error;
  const auto text = vistrell::host::TextRenderer::open(&error);
  if (!text) {
    std::cerr << "vistrell-web-tables: " << error << '\n';
    return 1;
  }
  const std::string glyphs = vistrell::host::GlyphTable::encode(*text);
  const auto cp932 = vistrell::host::Cp932Table::from_iconv(&error);
  if (!cp932) {
    std::cerr << "vistrell-web-tables: " << error << '\n';
    return 1;
  }
  if (!write_file(out / "glyphs.vgt", glyphs) || !write_file(out / "cp932.vct", *cp932)) return 1;
  std::cout << "glyph table: " << glyphs.size() << " bytes, code page 932 table: " << cp932->size()
            << " bytes\n";
  return 0;
}
