// The BMP files of the shared corpus, written by a tool from elsewhere:
// every file loads or is refused without harm, and the good 1-, 4-, 8- and
// 24-bit files load with the levels that their own bytes give.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>

#include "images/bmp.h"
#include "images/image_store.h"
#include "tests/images/picture_files.h"

namespace pictures_test {
namespace {

namespace fs = std::filesystem;

const fs::path suite = fs::path(VISTRELL_CORPUS_DIR) / "bmpsuite";

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

uint32_t le(const Bytes& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | b.at(at + static_cast<size_t>(i));
  return v;
}

// The level of picture pixel (x, y) worked out from the file: its header,
// its colour table, and its pixel data where the file's data offset says.
int level_from_file(const Bytes& f, int x, int y) {
  const int width = static_cast<int>(le(f, 18, 4));
  const int height = static_cast<int>(le(f, 22, 4));
  const int bits = static_cast<int>(le(f, 28, 2));
  const size_t palette = 14 + le(f, 14, 4);
  const size_t stride = static_cast<size_t>((width * bits + 31) / 32 * 4);
  const size_t row = le(f, 10, 4) + static_cast<size_t>(height - 1 - y) * stride;
  const auto grey = [](uint32_t b, uint32_t g, uint32_t r) {
    const uint32_t v = (11 * b + 59 * g + 30 * r) / 100;
    return v < 80 ? 3 : v < 160 ? 2 : v < 224 ? 1 : 0;
  };
  const auto entry = [&](uint32_t i) {
    const size_t at = palette + 4 * i;
    return grey(f.at(at), f.at(at + 1), f.at(at + 2));
  };
  const size_t ux = static_cast<size_t>(x);
  switch (bits) {
  case 24:
    return grey(f.at(row + 3 * ux), f.at(row + 3 * ux + 1), f.at(row + 3 * ux + 2));
  case 8:
    return entry(f.at(row + ux));
  case 4:
    return entry((f.at(row + ux / 2) >> (ux % 2 ? 0 : 4)) & 15);
  default: {
    const int bit = (f.at(row + ux / 8) >> (7 - ux % 8)) & 1;
    const bool white_zero = entry(0) == 0; // a 1-bit picture is white and black only
    return (bit == 1) == white_zero ? 3 : 0;
  }
  }
}

class BmpSuiteTest : public PictureTest {
protected:
  void SetUp() override {
    if (!fs::is_directory(suite)) GTEST_SKIP() << "corpus folder absent: " << suite;
    PictureTest::SetUp();
  }
  // Loads `file` from its folder, mapped as C:.
  int32_t load(const fs::path& file) {
    std::string error;
    EXPECT_TRUE(platform_->drives().map('C', file.parent_path(), &error)) << error;
    return load_picture(("C:\\" + file.filename().string()).c_str());
  }
};

TEST_F(BmpSuiteTest, EveryFileLoadsOrIsRefused) {
  for (const char* folder : {"g", "b", "q", "x"}) {
    for (const auto& item : fs::directory_iterator(suite / folder)) {
      SCOPED_TRACE(item.path().string());
      const int32_t result = load(item.path());
      EXPECT_TRUE(result == 0 || result == 1) << result;
      if (result == 0) {
        EXPECT_GT(image_width, 0);
        EXPECT_GT(image_height, 0);
      }
    }
  }
}

TEST_F(BmpSuiteTest, GoodFilesGiveTheLevelsOfTheirBytes) {
  const std::set<std::string> loads = {
      "pal1.bmp",          "pal1bg.bmp",   "pal1wb.bmp",   "pal4.bmp",
      "pal4gs.bmp",        "pal8.bmp",     "pal8-0.bmp",   "pal8gs.bmp",
      "pal8nonsquare.bmp", "pal8w124.bmp", "pal8w125.bmp", "pal8w126.bmp",
      "pal8v4.bmp",        "pal8v5.bmp",   "rgb24.bmp",    "rgb24pal.bmp"};
  for (const auto& item : fs::directory_iterator(suite / "g")) {
    const std::string name = item.path().filename().string();
    SCOPED_TRACE(name);
    const int32_t result = load(item.path());
    if (!loads.contains(name)) {
      // Compressed, top-down, 16- and 32-bit and OS/2 files are refused.
      EXPECT_EQ(result, 1);
      continue;
    }
    ASSERT_EQ(result, 0);
    const Bytes f = read_file(item.path());
    ASSERT_EQ(image_width, le(f, 18, 4));
    ASSERT_EQ(image_height, le(f, 22, 4));
    // Pixels are converted in whole groups: 8 at 1 bit, else 4.
    const int group = le(f, 28, 2) == 1 ? 8 : 4;
    const int whole = image_width / group * group;
    for (int y = 0; y < image_height; ++y) {
      for (int x = 0; x < whole; ++x) {
        const int level = (row_of(y)[x / 4] >> (2 * (x % 4))) & 3;
        ASSERT_EQ(level, level_from_file(f, x, y)) << "x " << x << " y " << y;
      }
    }
  }
}

} // namespace
} // namespace pictures_test
