// UNISHELL.DLL files of any content through the library reader.
#include <span>
#include <string>
#include <vector>

#include "fuzz/entries/entries.h"
#include "host/library/bitmap_library.h"

namespace vistrell::fuzz {

int library_entry(const uint8_t* data, std::size_t size) {
  std::string error;
  const auto lib = host::Library::parse(std::span<const uint8_t>(data, size), &error);
  if (!lib) return error.empty() ? 1 : 0;
  for (const host::LibraryBitmap& b : lib->bitmaps()) {
    if (b.bits.size() != b.data_size()) return 2;
    if (lib->find(b.name) != &b) return 3;
    // Every pixel, and one past each edge, reads without leaving the bits.
    unsigned levels = 0;
    for (int y = -1; y <= b.height; ++y) {
      for (int x = -1; x <= b.width; ++x)
        levels |= b.pixel(x, y);
    }
    if (levels > 3) return 4;
  }
  // What the reader accepts the writer writes, and it reads back the same.
  std::vector<uint8_t> again;
  if (!host::encode_library(lib->bitmaps(), again, &error)) return 5;
  const auto back = host::Library::parse(again, &error);
  if (!back || back->bitmaps().size() != lib->bitmaps().size()) return 6;
  for (std::size_t i = 0; i < back->bitmaps().size(); ++i) {
    const host::LibraryBitmap& a = lib->bitmaps()[i];
    const host::LibraryBitmap& b = back->bitmaps()[i];
    if (a.name != b.name || a.width != b.width || a.height != b.height || a.format != b.format ||
        a.bits != b.bits) {
      return 7;
    }
  }
  return 0;
}

} // namespace vistrell::fuzz
