// vistrell-mgb run as a program: a BMP the device reads, turned into an
// MGB file (raw or run-length) without dithering, loads back into the very
// same store bytes as the BMP itself.
#include <gtest/gtest.h>
#include <random>

#include "images/bmp.h"
#include "images/image_store.h"
#include "tests/apps/run_tool.h"
#include "tests/images/picture_files.h"

namespace {

using namespace pictures_test;
using tool_test::run_tool;

// The store's rows of the current picture, whole bytes only.
std::vector<Bytes> stored_picture() {
  std::vector<Bytes> rows;
  for (int r = 0; r < image_height; ++r) {
    const uint8_t* row = stored_row_address(r, row_units_of(image_width));
    rows.emplace_back(row, row + image_width / 4);
  }
  return rows;
}

struct RoundTrip {
  int32_t width, height;
  uint16_t bits;
  bool flat; // long runs, so run-length coding pays
};

TEST_F(PictureTest, ConvertedPicturesLoadTheSame) {
  // 1-bit pictures in black and white (the device shows any two colours
  // so) and of whole bytes (it leaves the last 1-7 pixels of a row alone).
  const RoundTrip cases[] = {{1030, 5, 24, false},
                             {640, 40, 8, true},
                             {16, 3, 1, false},
                             {4096, 3, 4, true},
                             {4, 2, 8, false}};
  std::mt19937 random(5);
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.bits);
    BmpSpec s;
    s.width = c.width;
    s.height = c.height;
    s.bits = c.bits;
    if (c.bits == 1) {
      s.palette = {{255, 255, 255}, {0, 0, 0}};
    } else if (c.bits != 24) {
      for (size_t i = 0; i < (size_t{1} << c.bits); ++i) {
        s.palette.push_back({static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                             static_cast<uint8_t>(random())});
      }
    }
    for (int r = 0; r < c.height; ++r) {
      Bytes row(static_cast<size_t>(bmp_stride(c.width, c.bits)));
      for (size_t i = 0; i < row.size(); ++i) {
        row[i] = static_cast<uint8_t>(c.flat ? (i / 97 + static_cast<size_t>(r)) * 40 : random());
      }
      s.rows_top_down.push_back(row);
    }
    const std::string dos = write("IN.BMP", make_bmp(s));
    fill_banks(0); // the tool starts from white banks too
    ASSERT_EQ(load_picture(dos.c_str()), 0);
    const std::vector<Bytes> expected = stored_picture();
    const uint16_t width = image_width;
    for (bool rle : {false, true}) {
      std::vector<std::string> args = {(folder_ / "IN.BMP").string(),
                                       (folder_ / "OUT.MGB").string(), "--dither", "none"};
      if (rle) {
        args.push_back("--rle");
      } else {
        args.insert(args.end(), {"--coding", "raw"});
      }
      const auto run = run_tool("vistrell-mgb", args, folder_);
      ASSERT_EQ(run.status, 0) << run.err;
      fill_banks(0x5A);
      ASSERT_EQ(load_picture("C:\\OUT.MGB"), 0) << rle;
      EXPECT_EQ(image_width, width);
      EXPECT_EQ(stored_picture(), expected) << rle;
      const auto size = std::filesystem::file_size(folder_ / "OUT.MGB");
      const auto raw = 12 + static_cast<uintmax_t>((width + 3) / 4) * image_height;
      if (!rle) {
        EXPECT_EQ(size, raw);
      } else if (c.flat) {
        EXPECT_LT(size, raw / 4);
      }
    }
  }
}

// Bad use exits 2, a picture that cannot be converted 1; one line either
// way and no OUT.
TEST_F(PictureTest, ToolRefusesBadInput) {
  write("TEXT.BMP", Bytes(100, 'x'));
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> cases = {
      {{}, 2},
      {{(folder_ / "TEXT.BMP").string()}, 2},
      {{(folder_ / "TEXT.BMP").string(), (folder_ / "O.MGB").string()}, 1},
      {{(folder_ / "NONE.BMP").string(), (folder_ / "O.MGB").string()}, 2},
      {{(folder_ / "TEXT.BMP").string(), (folder_ / "O.MGB").string(), "--fast"}, 2},
  };
  for (const auto& [args, status] : cases) {
    const auto run = run_tool("vistrell-mgb", args, folder_);
    EXPECT_EQ(run.status, status);
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "O.MGB"));
  }
}

// A write that fails part way (here: past a file-size limit, as on a full
// disk) leaves the file that was there, and no partial or temporary file.
TEST_F(PictureTest, FailedWriteLeavesTheOldFile) {
  BmpSpec s;
  s.width = 640;
  s.height = 240;
  s.bits = 24;
  for (int r = 0; r < s.height; ++r)
    s.rows_top_down.push_back(Bytes(static_cast<size_t>(bmp_stride(640, 24)), 0x80));
  write("IN.BMP", make_bmp(s));
  write("O.MGB", Bytes(10, 'o'));
  const auto before = tool_test::names_in(folder_);
  tool_test::ToolRun run;
  {
    const tool_test::FileSizeLimit limit(16 * 1024); // the raw MGB is 38412 bytes
    run = run_tool("vistrell-mgb",
                   {(folder_ / "IN.BMP").string(), (folder_ / "O.MGB").string(), "--coding", "raw"},
                   folder_);
  }
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_TRUE(tool_test::slurp(folder_ / "O.MGB") == std::string(10, 'o'));
  auto after = tool_test::names_in(folder_);
  std::erase_if(after, [](const std::string& n) { return n == "stdout.txt" || n == "stderr.txt"; });
  EXPECT_EQ(after, before);
}

} // namespace
