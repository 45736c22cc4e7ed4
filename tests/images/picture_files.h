// Test fixtures for the picture loaders: BMP and MGB files built byte by
// byte in a temporary folder mapped as drive C:, with the image store
// reserved on a fresh host platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/handheld_platform.h"
#include "images/image_store.h"
#include "tests/support/temp_drives.h"

namespace pictures_test {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
inline void append32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Colour {
  uint8_t blue, green, red;
};

// Description of a BMP file; rows are given top row first as the source
// bytes of each row without padding (the maker pads to 4 bytes).
struct BmpSpec {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bits = 8;
  std::vector<Colour> palette;
  std::vector<Bytes> rows_top_down;
  uint32_t info_size = 40;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  size_t extra_palette_bytes = 0; // bytes after the table (entries past 256)
};

inline int32_t bmp_stride(int32_t width, uint16_t bits) {
  return (static_cast<int32_t>((static_cast<int64_t>(width) * bits + 31) / 32)) * 4;
}

inline Bytes make_bmp(const BmpSpec& s) {
  Bytes b(14 + s.info_size, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 14, s.info_size);
  put32(b, 18, static_cast<uint32_t>(s.width));
  put32(b, 22, static_cast<uint32_t>(s.height));
  put16(b, 26, 1);
  put16(b, 28, s.bits);
  put32(b, 30, s.compression);
  put32(b, 46, s.colours_used);
  for (const Colour& c : s.palette) {
    b.push_back(c.blue);
    b.push_back(c.green);
    b.push_back(c.red);
    b.push_back(0);
  }
  b.insert(b.end(), s.extra_palette_bytes, 0xEE);
  put32(b, 10, static_cast<uint32_t>(b.size()));
  const size_t stride = static_cast<size_t>(bmp_stride(s.width, s.bits));
  for (size_t i = s.rows_top_down.size(); i-- > 0;) {
    Bytes row = s.rows_top_down[i];
    row.resize(stride, 0);
    b.insert(b.end(), row.begin(), row.end());
  }
  put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// The four grey levels as a palette: index i has level i.
inline std::vector<Colour> level_palette() {
  return {{255, 255, 255}, {180, 180, 180}, {100, 100, 100}, {0, 0, 0}};
}

// MGB header: coding, width, height fields as given.
inline Bytes mgb_header(uint32_t coding, uint32_t width, uint32_t height) {
  Bytes b;
  append32(b, coding);
  append32(b, width);
  append32(b, height);
  return b;
}

// A temporary folder mapped as C:, a host platform installed for the
// program's free functions, and a reserved image store.
class PictureTest : public ::testing::Test {
protected:
  void SetUp() override { start(std::nullopt); }
  void TearDown() override { stop(); }

  // (Re)starts with a far-heap budget and reserves the store; the result
  // of the reservation is kept in reserve_result.
  void start(std::optional<uint64_t> budget) {
    stop();
    drives_.emplace("vistrell-pictures");
    folder_ = drives_->drive('C');
    std::filesystem::create_directories(folder_);
    platform_.emplace();
    std::string error;
    ASSERT_TRUE(platform_->drives().map('C', folder_, &error)) << error;
    platform_->heap().set_budget(budget);
    scope_.emplace(*platform_);
    image_width = 0;
    image_height = 0;
    reserve_result = reserve_image_store();
  }

  void stop() {
    if (platform_) {
      release_image_store();
      scope_.reset();
      platform_.reset();
    }
    image_width = 0;
    image_height = 0;
    drives_.reset();
  }

  // Writes `bytes` as C:\NAME and gives the DOS path.
  std::string write(const std::string& name, const Bytes& bytes) {
    drives_->write('C', name, bytes);
    return "C:\\" + name;
  }

  // Sets every byte of the four banks to `value`.
  static void fill_banks(uint8_t value) {
    for (uint8_t* bank : banks) {
      if (bank) std::fill(bank, bank + bank_rows * 256, value);
    }
  }

  // Store row `row` of a picture of the current image_width.
  static const uint8_t* row_of(int32_t row) {
    return stored_row_address(row, row_units_of(image_width));
  }

  std::optional<vistrell::test::TempDrives> drives_;
  std::filesystem::path folder_;
  std::optional<vistrell::host::Platform> platform_;
  std::optional<vistrell::host::PlatformScope> scope_;
  int16_t reserve_result = 0;
};

} // namespace pictures_test
