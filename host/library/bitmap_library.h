// UNISHELL.DLL: the shell's library of named bitmaps (see docs/library-format.md).
#pragma once
#include "host/host_only.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vistrell::host {

inline constexpr std::string_view library_file_name = "UNISHELL.DLL";

// Format word of a bitmap in the screen's own packing: 2 bits per pixel,
// leftmost pixel in bits 0-1, rows of (width + 3) / 4 bytes, top row first.
inline constexpr uint16_t library_format_2bpp = 2;

struct LibraryBitmap {
  std::string name; // 1-8 bytes, matched without regard to ASCII case
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t format = library_format_2bpp;
  std::vector<uint8_t> bits; // height rows of row_bytes() each

  std::size_t row_bytes() const { return (std::size_t{width} + 3) / 4; }
  // The data size the shell reports: rows x bytes per row, exactly.
  std::size_t data_size() const { return row_bytes() * height; }
  // Level (0-3) of one pixel; 0 outside the bitmap.
  uint8_t pixel(int x, int y) const;
  void set_pixel(int x, int y, uint8_t level);
  // A blank (all level 0) bitmap of that size.
  static LibraryBitmap blank(std::string name, uint16_t width, uint16_t height);
};

class Library {
public:
  // Reads and checks a whole library file; std::nullopt with a message in
  // *error when it is missing, truncated or inconsistent.
  static std::optional<Library> load(const std::filesystem::path& path, std::string* error);
  // The same for a file's bytes already in memory.
  static std::optional<Library> parse(std::span<const uint8_t> data, std::string* error);

  // The bitmap of that name (ASCII case ignored), nullptr when none.
  const LibraryBitmap* find(std::string_view name) const;
  const std::vector<LibraryBitmap>& bitmaps() const { return bitmaps_; }

private:
  std::vector<LibraryBitmap> bitmaps_;
};

// Encodes a library; false with a message for bad entries (empty or long
// names, duplicates, bits that do not match the size, unknown format).
bool encode_library(const std::vector<LibraryBitmap>& bitmaps, std::vector<uint8_t>& out,
                    std::string* error);
bool write_library(const std::filesystem::path& path, const std::vector<LibraryBitmap>& bitmaps,
                   std::string* error);

// The project's own battery and mains bitmaps: BTL0-BTL3 and AC.
std::vector<LibraryBitmap> builtin_bitmaps();

// Folder that holds the built-in UNISHELL.DLL: $VISTRELL_DATA_DIR when set,
// else ../share/vistrell beside the running executable when it exists, else
// the build tree's share/vistrell.
std::filesystem::path builtin_library_folder();

} // namespace vistrell::host
