// vistrell-show run as a program: the JSON line, the panel bytes it
// writes, and exit status 2 with one line for bad arguments.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/apps/run_tool.h"
#include "tests/images/picture_files.h"

namespace {

namespace fs = std::filesystem;
using pictures_test::Bytes;
using pictures_test::mgb_header;
using tool_test::run_tool;

class ShowTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("vistrell-show-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string write(const std::string& name, const Bytes& bytes) {
    std::ofstream(folder_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return (folder_ / name).string();
  }
  // Runs the tool with `args` and --out OUT.bin; the panel bytes in *panel.
  tool_test::ToolRun show(std::vector<std::string> args, Bytes* panel) {
    const std::string out = (folder_ / "panel.bin").string();
    fs::remove(out);
    args.insert(args.end(), {"--out", out});
    const auto run = run_tool("vistrell-show", args, folder_);
    const std::string bytes = tool_test::slurp(out);
    panel->assign(bytes.begin(), bytes.end());
    return run;
  }
  // An 8 x 2 MGB picture: top row 11 22, bottom row 33 44.
  std::string small_mgb(const std::string& name) {
    Bytes file = mgb_header(0, 8, 2);
    file.insert(file.end(), {0x33, 0x44, 0x11, 0x22});
    return write(name, file);
  }

  fs::path folder_;
};

std::string json(int result, int width, int height, int rows, int scratch) {
  return "{\"result\":" + std::to_string(result) + ",\"image_width\":" + std::to_string(width) +
         ",\"image_height\":" + std::to_string(height) + ",\"bank_rows\":" + std::to_string(rows) +
         ",\"scratch_size\":" + std::to_string(scratch) + "}\n";
}

TEST_F(ShowTest, DrawsThePictureOverTheScreenByte) {
  Bytes panel;
  const auto run = show({small_mgb("画像.mgb"), "--screen-byte", "90", "--x", "-4"}, &panel);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, json(0, 8, 2, 252, 12288));
  ASSERT_EQ(panel.size(), 61440u);
  EXPECT_EQ(Bytes(panel.begin(), panel.begin() + 4), (Bytes{90, 0x11, 0x22, 90}));
  EXPECT_EQ(Bytes(panel.begin() + 256, panel.begin() + 260), (Bytes{90, 0x33, 0x44, 90}));
  EXPECT_EQ(panel[512], 90);
  EXPECT_EQ(panel[255], 90);
}

TEST_F(ShowTest, WrapRepeatsANarrowPicture) {
  Bytes panel;
  const auto run = show({small_mgb("A.MGB"), "--wrap", "3", "--y", "1", "--x", "4"}, &panel);
  ASSERT_EQ(run.status, 0) << run.err;
  for (int j = 0; j < 160; ++j) {
    ASSERT_EQ(panel[static_cast<size_t>(j)], j % 2 ? 0x33 : 0x44) << j; // bottom row first (y 1)
    ASSERT_EQ(panel[256 + static_cast<size_t>(j)], j % 2 ? 0x11 : 0x22) << j;
  }
  EXPECT_EQ(panel[160], 0x00); // default fill: level 0, bytes beyond 159 untouched
}

// The last load counts: a missing second file gives 2 (exit status 1, its
// reason on stderr) and the screen the store as the first load left it; a
// failed store still shows its fill.
TEST_F(ShowTest, ReportsTheLastLoad) {
  Bytes panel;
  const auto missing =
      show({small_mgb("A.MGB"), (folder_ / "NONE.BMP").string(), "--fill", "2"}, &panel);
  ASSERT_EQ(missing.status, 1) << missing.err;
  EXPECT_NE(missing.err.find("NONE.BMP: the file cannot be opened"), std::string::npos)
      << missing.err;
  EXPECT_EQ(missing.out, json(2, 8, 2, 252, 12288));
  EXPECT_EQ(Bytes(panel.begin(), panel.begin() + 3), (Bytes{0x11, 0x22, 0xAA}));

  const auto no_store = show({small_mgb("A.MGB"), "--far-heap", "256", "--fill", "3"}, &panel);
  ASSERT_EQ(no_store.status, 0) << no_store.err;
  EXPECT_EQ(no_store.out, json(0, 8, 0, 0, 0));
  EXPECT_EQ(panel, Bytes(61440, 0xFF));

  const auto small =
      show({small_mgb("A.MGB"), "--far-heap", std::to_string(256 + 4 * 61440)}, &panel);
  EXPECT_EQ(small.out, json(0, 8, 2, 240, 0));
}

TEST_F(ShowTest, BadArgumentsExitTwoWithOneLine) {
  const std::string pic = small_mgb("A.MGB");
  const std::vector<std::vector<std::string>> cases = {
      {"--out", "x.bin"},
      {pic},
      {pic, "--out", "x.gif"},
      {pic, "--out", "x.bin", "--x", "40000"},
      {pic, "--out", "x.bin", "--y", "1e3"},
      {pic, "--out", "x.bin", "--wrap", "4"},
      {pic, "--out", "x.bin", "--fill", "4"},
      {pic, "--out", "x.bin", "--screen-byte", "256"},
      {pic, "--out", "x.bin", "--fill", "1", "--screen-byte", "3"},
      {pic, "--out", "x.bin", "--far-heap", "-5"},
      {pic, "--out", "x.bin", "--zoom", "2"},
      {pic, "--out"},
  };
  for (const auto& args : cases) {
    const auto run = run_tool("vistrell-show", args, folder_);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_TRUE(run.out.empty());
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

TEST_F(ShowTest, RefusedBmpKeepsItsJsonAndSaysWhyOnOneLine) {
  Bytes bmp(54, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[14] = 40; // information header size
  bmp[18] = 4;  // width
  bmp[22] = 2;  // height
  bmp[28] = 8;  // bits per pixel
  bmp[30] = 1;  // run-length compressed
  Bytes panel;
  const auto run = show({write("RLE.BMP", bmp)}, &panel);
  ASSERT_EQ(run.status, 1);
  EXPECT_EQ(run.out, json(1, 0, 0, 252, 12288));
  EXPECT_NE(run.err.find("compressed"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// A picture taller than the store holds loads cut, and the tool says what
// the store kept against the file's size (exit 0: the device shows it).
TEST_F(ShowTest, SaysWhenTheStoreCutAPicture) {
  Bytes file = mgb_header(0, 8, 1100);
  file.resize(file.size() + 2 * 1100, 0x55);
  Bytes panel;
  const auto run = show({write("TALL.MGB", file)}, &panel);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, json(0, 8, 1008, 252, 12288));
  EXPECT_NE(run.err.find("the store holds 8 x 1008 of the file's 8 x 1100 pixels"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  const auto whole = show({small_mgb("A.MGB")}, &panel);
  EXPECT_EQ(whole.err, "");
}

TEST_F(ShowTest, HelpPrintsTheUsage) {
  const auto run = run_tool("vistrell-show", {"--help"}, folder_);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("usage: vistrell-show", 0), 0u) << run.out;
}

} // namespace
