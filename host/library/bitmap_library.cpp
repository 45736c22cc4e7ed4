/*
 * Converts between a library of named 2-bit bitmaps and its file form: a header, a directory of
 * fixed-size entries, then the pixel bytes. On the way in, load reads the file and hands its bytes
 * to parse, which checks each entry before copying its pixels. On the way out, write_library has
 * encode_library apply matching rules and lay out the bytes before the file is touched. Refusals
 * carry a message through fail, so both directions report alike. The last function picks the
 * folder where the built-in library is looked for.
 */
#include "host/library/bitmap_library.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "device/geometry.h"
#include "host/common/ascii.h"

namespace vistrell::host {
namespace {

constexpr char kMagic[4] = {'V', 'S', 'L', 'B'};
constexpr uint16_t kVersion = 1;
// Magic (4 bytes), version (2) and entry count (2).
constexpr std::size_t kHeaderSize = 8;
// Name (8 bytes), four 16-bit words for width, height, format and a reserved zero, then 32-bit
// data size and offset: 8 + 8 + 8.
constexpr std::size_t kEntrySize = 24;
constexpr std::size_t kNameSize = 8;
// 16 MiB, applied by load and encode_library; parse itself has no such limit.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;

// Returns false so that bool functions can return its result directly; a null error just drops the
// message.
bool fail(std::string* error, std::string what) {
  if (error) *error = std::move(what);
  return false;
}

// Little-endian, without a bounds check: the caller must know that both bytes exist.
uint16_t get16(std::span<const uint8_t> d, std::size_t at) {
  return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}

// Each byte is widened before its shift, so a top byte of 0x80 or more never lands in the sign bit
// of an int.
uint32_t get32(std::span<const uint8_t> d, std::size_t at) {
  return static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 |
         static_cast<uint32_t>(d[at + 2]) << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (unsigned shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<uint8_t>(v >> shift));
}

bool same_name(std::string_view a, std::string_view b) { return ascii_iequal(a, b); }

// A name is 1-8 printable ASCII characters without spaces.
bool valid_name(std::string_view name) {
  // Bytes from 0x80 up fail whether char is signed (negative, so not above 0x20) or unsigned (not
  // below 0x7F).
  return !name.empty() && name.size() <= kNameSize &&
         std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// Widened to size_t before the arithmetic, so no 16-bit size overflows. A 5 x 3 bitmap takes (5 +
// 3) / 4 = 2 bytes per row, 6 in all.
std::size_t expected_size(uint16_t width, uint16_t height) {
  return (std::size_t{width} + 3) / 4 * height;
}

} // namespace

uint8_t LibraryBitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  // In a bitmap 10 wide, rows take 3 bytes, so pixel (5, 2) is in byte 2 * 3 + 1 = 7, at position
  // 5 % 4 = 1.
  const std::size_t at =
      static_cast<std::size_t>(y) * row_bytes() + static_cast<std::size_t>(x / 4);
  // The fields are public, so bits may be shorter than width and height promise.
  if (at >= bits.size()) return 0;
  return pixel_level(bits[at], x % 4);
}

void LibraryBitmap::set_pixel(int x, int y, uint8_t level) {
  // Drawing outside the bitmap is silently clipped.
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const std::size_t at =
      static_cast<std::size_t>(y) * row_bytes() + static_cast<std::size_t>(x / 4);
  if (at >= bits.size()) return;
  bits[at] = with_pixel_level(bits[at], x % 4, level);
}

LibraryBitmap LibraryBitmap::blank(std::string name, uint16_t width, uint16_t height) {
  LibraryBitmap b;
  b.name = std::move(name);
  b.width = width;
  b.height = height;
  b.format = library_format_2bpp;
  // data_size works from width and height, so they must be set first; 32 x 16 gives 8 * 16 = 128
  // bytes.
  b.bits.assign(b.data_size(), 0);
  return b;
}

std::optional<Library> Library::parse(std::span<const uint8_t> data, std::string* error) {
  if (data.size() < kHeaderSize) {
    fail(error, "library too short for its header (" + std::to_string(data.size()) + " bytes)");
    return std::nullopt;
  }
  if (!std::equal(std::begin(kMagic), std::end(kMagic), data.begin(),
                  [](char m, uint8_t b) { return static_cast<uint8_t>(m) == b; })) {
    fail(error, "not a bitmap library (bad magic)");
    return std::nullopt;
  }
  if (const uint16_t version = get16(data, 4); version != kVersion) {
    fail(error, "unsupported library version " + std::to_string(version));
    return std::nullopt;
  }
  const std::size_t count = get16(data, 6);
  const std::size_t directory_end = kHeaderSize + count * kEntrySize;
  // Once this holds, the fixed-offset reads of every entry below stay inside data.
  if (directory_end > data.size()) {
    fail(error, "library directory of " + std::to_string(count) + " entries exceeds the file");
    return std::nullopt;
  }
  Library lib;
  lib.bitmaps_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kHeaderSize + i * kEntrySize;
    const std::string where = "library entry " + std::to_string(i);
    std::size_t name_len = 0;
    // A name of all eight bytes has no terminator, so the length bounds the scan. "AC" stops at 2,
    // and bytes 2 to 7 must then be zero.
    while (name_len < kNameSize && data[at + name_len] != 0)
      ++name_len;
    std::string name(reinterpret_cast<const char*>(data.data() + at), name_len);
    for (std::size_t k = name_len; k < kNameSize; ++k) {
      if (data[at + k] != 0) {
        fail(error, where + ": name not zero-padded");
        return std::nullopt;
      }
    }
    if (!valid_name(name)) {
      fail(error, where + ": invalid name");
      return std::nullopt;
    }
    LibraryBitmap b;
    b.name = name;
    b.width = get16(data, at + 8);
    b.height = get16(data, at + 10);
    b.format = get16(data, at + 12);
    const uint16_t reserved = get16(data, at + 14);
    const uint32_t size = get32(data, at + 16);
    const uint32_t offset = get32(data, at + 20);
    const std::string label = where + " \"" + name + "\"";
    if (reserved != 0) {
      fail(error, label + ": reserved field not zero");
      return std::nullopt;
    }
    if (b.format != library_format_2bpp) {
      fail(error, label + ": unknown format " + std::to_string(b.format));
      return std::nullopt;
    }
    if (b.width == 0 || b.height == 0) {
      fail(error, label + ": empty bitmap");
      return std::nullopt;
    }
    if (size != expected_size(b.width, b.height)) {
      fail(error, label + ": data size " + std::to_string(size) + " does not match " +
                      std::to_string(b.width) + " x " + std::to_string(b.height));
      return std::nullopt;
    }
    // Written as a subtraction because offset + size is 32-bit arithmetic and could wrap:
    // 0xFFFFFFF0 + 0x20 would give 0x10. The middle test keeps the subtraction from going below
    // zero.
    if (offset < directory_end || offset > data.size() || size > data.size() - offset) {
      fail(error, label + ": data at " + std::to_string(offset) + " (+" + std::to_string(size) +
                      ") lies outside the file");
      return std::nullopt;
    }
    // Names differing only in ASCII case count as duplicates, since find could only ever reach the
    // first.
    if (lib.find(name)) {
      fail(error, label + ": duplicate name");
      return std::nullopt;
    }
    // The pixels are copied, so the library does not depend on data after parse returns.
    b.bits.assign(data.begin() + offset, data.begin() + offset + size);
    lib.bitmaps_.push_back(std::move(b));
  }
  return lib;
}

std::optional<Library> Library::load(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    fail(error, "no library file " + path.string());
    return std::nullopt;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // The limit is tested before the buffer is allocated, so a huge file costs no memory.
  if (ec || size > kMaxFileSize) {
    fail(error, ec ? "cannot size " + path.string() : "library too large: " + path.string());
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> data(static_cast<std::size_t>(size));
  // A file that has shrunk since it was measured gives a short read and fails here. An empty file
  // passes and is refused by parse as too short.
  if (!in || !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size))) {
    fail(error, "cannot read " + path.string());
    return std::nullopt;
  }
  // Parsing reports into a local string so that the path can be put in front of the message.
  std::string why;
  auto lib = parse(data, &why);
  if (!lib) fail(error, path.string() + ": " + why);
  return lib;
}

// The result points into this library's own vector and must not be used after the library is gone.
const LibraryBitmap* Library::find(std::string_view name) const {
  for (const auto& b : bitmaps_)
    if (same_name(b.name, name)) return &b;
  return nullptr;
}

bool encode_library(const std::vector<LibraryBitmap>& bitmaps, std::vector<uint8_t>& out,
                    std::string* error) {
  // The header stores the count in 16 bits.
  if (bitmaps.size() > 0xFFFF) return fail(error, "too many bitmaps for one library");
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    const auto& b = bitmaps[i];
    if (!valid_name(b.name))
      return fail(error, "bitmap name \"" + b.name + "\" is not 1-8 printable characters");
    for (std::size_t j = 0; j < i; ++j)
      if (same_name(bitmaps[j].name, b.name))
        return fail(error, "duplicate bitmap name \"" + b.name + "\"");
    if (b.format != library_format_2bpp)
      return fail(error, "bitmap \"" + b.name + "\": unknown format");
    if (b.width == 0 || b.height == 0) return fail(error, "bitmap \"" + b.name + "\" is empty");
    if (b.bits.size() != b.data_size())
      return fail(error, "bitmap \"" + b.name + "\": bits do not match its size");
  }
  const std::size_t directory_end = kHeaderSize + bitmaps.size() * kEntrySize;
  std::size_t total = directory_end;
  for (const auto& b : bitmaps)
    total += b.bits.size();
  // The last check before out is cleared, so a refused set leaves the caller's buffer as it was.
  // It also keeps every offset within 32 bits.
  if (total > kMaxFileSize) return fail(error, "library would be too large");
  out.clear();
  out.reserve(total);
  for (char c : kMagic)
    out.push_back(static_cast<uint8_t>(c));
  put16(out, kVersion);
  put16(out, static_cast<uint16_t>(bitmaps.size()));
  // Offsets are assigned in the order in which the final loop appends the pixels; the two loops
  // must agree. Two 32 x 16 bitmaps start at 8 + 2 * 24 = 56 and 56 + 128 = 184.
  std::size_t offset = directory_end;
  for (const auto& b : bitmaps) {
    for (std::size_t k = 0; k < kNameSize; ++k)
      out.push_back(k < b.name.size() ? static_cast<uint8_t>(b.name[k]) : 0);
    put16(out, b.width);
    put16(out, b.height);
    put16(out, b.format);
    // The reserved word, which parse requires to be zero.
    put16(out, 0);
    put32(out, static_cast<uint32_t>(b.bits.size()));
    put32(out, static_cast<uint32_t>(offset));
    offset += b.bits.size();
  }
  for (const auto& b : bitmaps)
    out.insert(out.end(), b.bits.begin(), b.bits.end());
  return true;
}

bool write_library(const std::filesystem::path& path, const std::vector<LibraryBitmap>& bitmaps,
                   std::string* error) {
  std::vector<uint8_t> data;
  // Encoding comes before the file is opened, because opening truncates it: a refused set leaves
  // an existing library intact.
  if (!encode_library(bitmaps, data, error)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return fail(error, "cannot create " + path.string());
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // Closing flushes the stream's buffer, so a full disk may only show in the test after it.
  out.close();
  if (!out) return fail(error, "cannot write " + path.string());
  return true;
}

std::filesystem::path builtin_library_folder() {
  // An empty variable counts as unset; a set one is used without checking that the folder exists.
  if (const char* env = std::getenv("VISTRELL_DATA_DIR"); env && *env) return env;
#ifdef VISTRELL_DATA_FROM_PROGRAMS // the installed layout; the browser sets VISTRELL_DATA_DIR
  std::error_code ec;
  // The link names the running executable itself, so the result does not depend on the working
  // directory.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto beside = (exe.parent_path() / VISTRELL_DATA_FROM_PROGRAMS).lexically_normal();
    if (std::filesystem::is_directory(beside, ec)) return beside;
  }
#endif
#ifdef VISTRELL_BUILD_DATA_DIR
  return VISTRELL_BUILD_DATA_DIR;
#else
  return {};
#endif
}

} // namespace vistrell::host
