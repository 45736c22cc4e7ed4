// vistrell-mgb on pictures of other formats: what it writes loads back
// through the program's loader into exactly the levels the converter
// computes, at the row-unit borders, raw and run-length and as BMP; its
// preview is the panel vistrell-show draws of the file; refusals and bad
// use give their exit status, one line and no file.
#include <gtest/gtest.h>
#include <random>
#include <set>

#include "host/convert/dither.h"
#include "host/convert/encode.h"
#include "host/convert/grey.h"
#include "images/bmp.h"
#include "images/image_store.h"
#include "tests/apps/run_tool.h"
#include "tests/images/picture_files.h"
#include "tests/support/picture_writers.h"

namespace {

namespace cv = vistrell::convert;
namespace fs = std::filesystem;
using namespace pictures_test;
using tool_test::run_tool;

// A noisy photo-like picture: a diagonal ramp with random colour noise.
cv::RgbaImage photo(int width, int height, unsigned seed) {
  // A fixed seed gives the same noise in each run. The tests write the file and compute the
  // expected levels from one and the same image, so the exact noise values do not matter.
  std::mt19937 random(seed);
  return picture_writers::picture(width, height, [&](int x, int y) {
    // The ramp stays below 255, since x + y is less than width + height, but the noise adds up to
    // 39. Without the clamp a sum such as 250 + 39 would spill into the neighbouring colour
    // channel.
    const uint32_t base = static_cast<uint32_t>((x + y) * 255 / (width + height));
    const auto channel = [&] {
      return std::min<uint32_t>(255, base + static_cast<uint32_t>(random() % 40));
    };
    return channel() << 16 | channel() << 8 | channel();
  });
}

// True when the store holds `levels` in the whole bytes of every row.
bool store_holds(const cv::LevelImage& levels) {
  // The size comes first because the row addresses below are worked out from image_width; with
  // another width they would point at the wrong bytes.
  if (image_width != levels.width || image_height != levels.height) return false;
  for (int y = 0; y < levels.height; ++y) {
    const Bytes row = cv::packed_row(levels, y);
    const uint8_t* stored = stored_row_address(y, row_units_of(image_width));
    // Four pixels share a byte and the division rounds down, so the last 1 to 3 pixels of an
    // uneven row are not compared: at width 1023 this checks 255 bytes and leaves out 3 pixels.
    if (!std::equal(row.begin(), row.begin() + image_width / 4, stored)) return false;
  }
  return true;
}

// Tests name files relative to folder_, which the program's loader sees as the root of C:, so what
// the tool writes there can be loaded back under its DOS name.
class ConvertToolTest : public PictureTest {
protected:
  tool_test::ToolRun convert(const std::string& in, const std::string& out,
                             std::vector<std::string> options = {}) {
    // IN and OUT come first and the options after them, so a test can leave the options out to try
    // the tool's defaults.
    std::vector<std::string> args = {(folder_ / in).string(), (folder_ / out).string()};
    args.insert(args.end(), options.begin(), options.end());
    return run_tool("vistrell-mgb", args, folder_);
  }
  // No file but those named is left in the folder (no temporary ones).
  void expect_only(std::set<std::string> names) {
    // The captured output of the tool lies in the same folder, so these two names are expected
    // beside the caller's.
    names.insert({"stdout.txt", "stderr.txt"});
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_))
      found.insert(entry.path().filename().string());
    EXPECT_EQ(found, names);
  }
};

TEST_F(ConvertToolTest, RoundTripsGiveTheComputedLevels) {
  // The widths lie at and around multiples of 1024, where a row starts to need another unit,
  // together with the narrowest (4) and widest (4096) pictures the tool accepts.
  const int widths[] = {4, 1023, 1024, 1025, 2048, 2049, 3073, 4096};
  for (int width : widths) {
    const cv::RgbaImage source = photo(width, 6, static_cast<unsigned>(width));
    write("IN.PNG", picture_writers::png(source));
    for (const char* dither : {"none", "floyd-steinberg", "ordered"}) {
      const cv::LevelImage expected = cv::levels_of(cv::grey_of(source), *cv::dither_named(dither));
      // Each list is the output name followed by its options. The one with a name alone leaves the
      // choice of coding to the tool.
      for (const std::vector<std::string>& output :
           {std::vector<std::string>{"OUT.MGB", "--coding", "raw"},
            {"OUT.MGB", "--coding", "rle"},
            {"OUT.MGB"},
            {"OUT.BMP", "--bmp"}}) {
        SCOPED_TRACE(std::to_string(width) + " " + dither + " " + output.back());
        std::vector<std::string> options(output.begin() + 1, output.end());
        options.insert(options.end(), {"--dither", dither});
        const auto run = convert("IN.PNG", output[0], options);
        ASSERT_EQ(run.status, 0) << run.err;
        // Overwriting the banks first makes sure that matching levels come from this load and not
        // from the one before, which often held the same picture.
        fill_banks(0x5A);
        ASSERT_EQ(load_picture(("C:\\" + output[0]).c_str()), 0);
        EXPECT_TRUE(store_holds(expected));
        // Three of the four outputs share the name OUT.MGB; removing it keeps a later round from
        // loading the file of an earlier one.
        fs::remove(folder_ / output[0]);
      }
    }
  }
}

TEST_F(ConvertToolTest, DefaultDitherIsNoneOnlyForPicturesInTheFourLevels) {
  // Windows' four greys: the device shows them as its four levels.
  const cv::RgbaImage greys = picture_writers::picture(64, 8, [](int x, int) {
    // Each colour fills a band 16 pixels wide: x 0 to 15 gives index 0 (white), x 48 to 63 gives
    // index 3 (black).
    constexpr uint32_t c[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000};
    return c[x / 16];
  });
  write("GREYS.PNG", picture_writers::png(greys));
  ASSERT_EQ(convert("GREYS.PNG", "G.MGB").status, 0);
  ASSERT_EQ(load_picture("C:\\G.MGB"), 0);
  EXPECT_TRUE(store_holds(cv::levels_of(cv::grey_of(greys), cv::Dither::none)));

  // The noise brings in greys outside the four levels, so the same command without --dither must
  // now give the Floyd-Steinberg result.
  const cv::RgbaImage source = photo(64, 8, 3);
  write("PHOTO.PNG", picture_writers::png(source));
  ASSERT_EQ(convert("PHOTO.PNG", "P.MGB").status, 0);
  ASSERT_EQ(load_picture("C:\\P.MGB"), 0);
  EXPECT_TRUE(store_holds(cv::levels_of(cv::grey_of(source), cv::Dither::floyd_steinberg)));
}

TEST_F(ConvertToolTest, ReadsEachFormat) {
  // A checkerboard of black and white: the top row starts black, the bottom row white, so a reader
  // that flips the rows or shifts a pixel gives other levels.
  const cv::RgbaImage source =
      picture_writers::picture(8, 2, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; });
  BmpSpec rle;
  rle.width = 8;
  rle.height = 2;
  rle.bits = 8;
  rle.compression = 1;
  rle.colours_used = 2;
  rle.palette = {{0, 0, 0}, {255, 255, 255}};
  // No rows are set in the spec; the compressed pixel data are appended by hand. BMP rows run from
  // the bottom up, so the row that starts white comes first.
  Bytes rle_file = make_bmp(rle);
  rle_file.insert(rle_file.end(),
                  {0, 8, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 8, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1});
  // The file size at offset 2 was written before the pixel data were appended, so it is set again
  // to the full length.
  put32(rle_file, 2, static_cast<uint32_t>(rle_file.size()));
  const std::pair<const char*, Bytes> files[] = {
      {"A.PNG", picture_writers::png(source)},
      {"A.WEBP", picture_writers::webp(source)},
      {"A.GIF", picture_writers::gif(8, 2, {0x000000, 0xFFFFFF},
                                     {{0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0}})},
      {"RLE.BMP", rle_file},
  };
  // No --dither is passed below, and black and white are both device levels, so the default must
  // come out as no dithering.
  const cv::LevelImage expected = cv::levels_of(cv::grey_of(source), cv::Dither::none);
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    write(name, bytes);
    const auto run = convert(name, "OUT.MGB");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(load_picture("C:\\OUT.MGB"), 0);
    EXPECT_TRUE(store_holds(expected));
  }
}

TEST_F(ConvertToolTest, PreviewIsThePanelOfTheWrittenFile) {
  write("IN.PNG", picture_writers::png(photo(700, 300, 9)));
  const auto run =
      convert("IN.PNG", "OUT.MGB", {"--fit", "800x250", "--preview", (folder_ / "P.png").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto shown =
      run_tool("vistrell-show",
               {(folder_ / "OUT.MGB").string(), "--out", (folder_ / "S.png").string()}, folder_);
  ASSERT_EQ(shown.status, 0) << shown.err;
  // Fitting 700 x 300 into 800 x 250 is limited by the height: the scale is 250/300, and 700 x
  // 250/300 = 583.3 gives a width of 583.
  EXPECT_NE(shown.out.find("\"image_width\":583,\"image_height\":250"), std::string::npos)
      << shown.out;
  // The PNG files are compared byte for byte, so placing, background and encoding must all agree,
  // not just the picture's own pixels.
  EXPECT_EQ(tool_test::slurp(folder_ / "P.png"), tool_test::slurp(folder_ / "S.png"));
}

TEST_F(ConvertToolTest, RefusalsAndBadUse) {
  write("WIDE.PNG", picture_writers::png(photo(5000, 10, 1)));
  write("TALL.PNG", picture_writers::png(photo(100, 1100, 2)));
  write("OK.PNG", picture_writers::png(photo(16, 4, 3)));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* part;
  };
  // Status 1 is for a well-formed request the device's limits rule out, status 2 for wrong usage.
  // Hence --width 2 and --width 5000 give 1, while --width 0 is not accepted as a value at all and
  // gives 2.
  const Case cases[] = {
      {{"WIDE.PNG", "O.MGB"}, 1, "wider than the 4096 the device stores; use --width 4096"},
      {{"TALL.PNG", "O.MGB"},
       1,
       "taller than the 1008 rows the store holds at 100 pixels wide; use --width 91"},
      {{"OK.PNG", "O.MGB", "--width", "5000"}, 1, "wider than the 4096"},
      {{"OK.PNG", "O.MGB", "--width", "2"}, 1, "narrower than the 4 pixels"},
      {{"OK.PNG", "O.MGB", "--dither", "floyd"}, 2, "bad value for --dither"},
      {{"OK.PNG", "O.MGB", "--fit", "640"}, 2, "bad value for --fit"},
      {{"OK.PNG", "O.MGB", "--fit", "64x24", "--width", "8"}, 2, "--fit excludes"},
      {{"OK.PNG", "O.MGB", "--coding", "zip"}, 2, "bad value for --coding"},
      {{"OK.PNG", "O.MGB", "--width", "0"}, 2, "bad value for --width"},
      {{"OK.PNG", "O.BMP"}, 2, "OUT must end in .mgb"},
      {{"OK.PNG", "O.MGB", "--bmp"}, 2, "must not end in .mgb"},
      {{"OK.PNG", "O.BMP", "--bmp", "--rle"}, 2, "not --bmp"},
      {{"OK.PNG", "O.MGB", "--preview", "P.gif"}, 2, "bad value for --preview"},
      {{"OK.PNG", "O.MGB", "--width"}, 2, "needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    // Only IN and OUT are made absolute; the other arguments go to the tool as written.
    args[0] = (folder_ / args[0]).string();
    args[1] = (folder_ / args[1]).string();
    const auto run = run_tool("vistrell-mgb", args, folder_);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.part), std::string::npos) << run.err;
    // The first newline must be the last character, so there is exactly one line. Empty text would
    // pass this too, as npos equals size() - 1 wrapped round, but the search for the message part
    // above rules that out.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  // One check after the loop covers all the cases, since a file left by any of them would still be
  // there.
  expect_only({"WIDE.PNG", "TALL.PNG", "OK.PNG"});
  // The fix it names works.
  const auto fixed = convert("TALL.PNG", "O.MGB", {"--width", "91"});
  ASSERT_EQ(fixed.status, 0) << fixed.err;
  ASSERT_EQ(load_picture("C:\\O.MGB"), 0);
  EXPECT_EQ(image_width, 91);
  // 1100 rows x 91/100 = 1001, within the 1008 the store holds; a width of 92 would give 1012, so
  // 91 is the widest that fits.
  EXPECT_EQ(image_height, 1001);
}

TEST_F(ConvertToolTest, HelpListsEveryOption) {
  const auto run = run_tool("vistrell-mgb", {"--help"}, folder_);
  EXPECT_EQ(run.status, 0);
  // Some entries include the list of accepted values, so the help has to name those too, not only
  // the option.
  for (const char* option :
       {"--dither", "none|floyd-steinberg|atkinson|ordered", "--width", "--height", "--fit",
        "--coding raw|rle|auto", "--rle", "--bmp", "--preview", "--help", "Exit status"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

} // namespace
