#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/library/bitmap_library.h"

namespace vistrell::host {
namespace {

namespace fs = std::filesystem;

LibraryBitmap patterned(std::string name, uint16_t width, uint16_t height) {
  LibraryBitmap b = LibraryBitmap::blank(std::move(name), width, height);
  for (std::size_t i = 0; i < b.bits.size(); ++i)
    b.bits[i] = static_cast<uint8_t>(i * 37 + width);
  return b;
}

std::vector<LibraryBitmap> sample() {
  return {patterned("BTL0", 32, 16), patterned("x", 1, 1), patterned("Odd3", 3, 5),
          patterned("W5", 5, 2), patterned("LONGNAME", 17, 9)};
}

std::vector<uint8_t> encoded(const std::vector<LibraryBitmap>& bitmaps) {
  std::vector<uint8_t> data;
  std::string error;
  EXPECT_TRUE(encode_library(bitmaps, data, &error)) << error;
  return data;
}

fs::path temp_file(const char* name) {
  return fs::temp_directory_path() /
         (std::string("vistrell_text_") + std::to_string(getpid()) + name);
}

TEST(Library, WriteAndLoadRoundTrip) {
  const auto path = temp_file("round.dll");
  std::string error;
  ASSERT_TRUE(write_library(path, sample(), &error)) << error;
  auto lib = Library::load(path, &error);
  fs::remove(path);
  ASSERT_TRUE(lib) << error;
  const auto want = sample();
  ASSERT_EQ(lib->bitmaps().size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto& got = lib->bitmaps()[i];
    EXPECT_EQ(got.name, want[i].name);
    EXPECT_EQ(got.width, want[i].width);
    EXPECT_EQ(got.height, want[i].height);
    EXPECT_EQ(got.format, library_format_2bpp);
    EXPECT_EQ(got.bits, want[i].bits);
    EXPECT_EQ(got.bits.size(), (want[i].width + 3u) / 4u * want[i].height);
  }
}

TEST(Library, FileLayoutIsLittleEndianWithADirectory) {
  const auto data = encoded({patterned("AC", 5, 3)});
  const std::vector<uint8_t> head = {'V', 'S', 'L', 'B', 1,  0, 1, 0,  // magic, version, count
                                     'A', 'C', 0,   0,   0,  0, 0, 0,  // name
                                     5,   0,   3,   0,   2,  0, 0, 0,  // width, height, format
                                     6,   0,   0,   0,   32, 0, 0, 0}; // size, offset
  ASSERT_EQ(data.size(), head.size() + 6);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin()));
}

TEST(Library, FindIgnoresAsciiCase) {
  auto lib = Library::parse(encoded(sample()), nullptr);
  ASSERT_TRUE(lib);
  for (const char* name : {"BTL0", "btl0", "Btl0", "odd3", "ODD3", "longname", "X"})
    EXPECT_NE(lib->find(name), nullptr) << name;
  for (const char* name : {"BTL", "BTL00", "", "LONGNAMEX", "BTL1"})
    EXPECT_EQ(lib->find(name), nullptr) << name;
  EXPECT_EQ(lib->find("btl0")->name, "BTL0");
}

TEST(Library, RefusesEveryTruncation) {
  const auto data = encoded(sample());
  for (std::size_t n = 0; n < data.size(); ++n) {
    std::string error;
    EXPECT_FALSE(Library::parse(std::span(data.data(), n), &error)) << "length " << n;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(Library::parse(data, nullptr));
}

TEST(Library, RefusesLyingFields) {
  const auto good = encoded({patterned("AC", 32, 16), patterned("BTL1", 8, 8)});
  struct Patch {
    const char* what;
    std::size_t at;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Patch> patches = {
      {"magic", 0, {'X'}},
      {"version", 4, {2}},
      {"count beyond the file", 6, {0xFF, 0xFF}},
      {"count one too many", 6, {3}},
      {"name not padded", 8 + 3, {'Z'}},
      {"empty name", 8, {0}},
      {"name with a space", 8, {' '}},
      {"width does not match size", 16, {33}},
      {"zero height", 18, {0, 0}},
      {"unknown format", 20, {3}},
      {"reserved", 22, {1}},
      {"size too large", 24, {0, 1}},
      {"offset beyond the file", 28, {0xF0, 0xFF, 0xFF, 0xFF}},
      {"offset into the directory", 28, {8, 0, 0, 0}},
      {"offset so data runs past the end", 28 + 24, {0xC0}},
      {"duplicate name", 32, {'a', 'c', 0, 0}},
  };
  for (const Patch& p : patches) {
    auto data = good;
    std::copy(p.bytes.begin(), p.bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(p.at));
    std::string error;
    EXPECT_FALSE(Library::parse(data, &error)) << p.what;
    EXPECT_FALSE(error.empty()) << p.what;
  }
  EXPECT_TRUE(Library::parse(good, nullptr));
}

TEST(Library, SurvivesAnyByteOfHeaderOrDirectory) {
  const auto good = encoded({patterned("AC", 32, 16), patterned("BTL1", 8, 8)});
  for (std::size_t at = 0; at < 8 + 2 * 24; ++at)
    for (uint8_t v : {uint8_t{0}, uint8_t{1}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
      auto data = good;
      data[at] = v;
      if (auto lib = Library::parse(data, nullptr)) {
        for (const auto& b : lib->bitmaps())
          EXPECT_EQ(b.bits.size(), b.data_size());
      }
    }
}

TEST(Library, LoadNamesTheProblem) {
  std::string error;
  EXPECT_FALSE(Library::load("/nonexistent/UNISHELL.DLL", &error));
  EXPECT_NE(error.find("UNISHELL.DLL"), std::string::npos);
  const auto path = temp_file("short.dll");
  std::ofstream(path, std::ios::binary) << "VSLB\x01";
  EXPECT_FALSE(Library::load(path, &error));
  EXPECT_NE(error.find("short"), std::string::npos);
  fs::remove(path);
}

TEST(Library, WriteRefusesBadEntries) {
  struct Case {
    const char* what;
    std::vector<LibraryBitmap> bitmaps;
  };
  auto with = [](auto change) {
    LibraryBitmap b = patterned("OK", 4, 4);
    change(b);
    return std::vector<LibraryBitmap>{b};
  };
  const std::vector<Case> cases = {
      {"empty name", with([](LibraryBitmap& b) { b.name.clear(); })},
      {"name of nine", with([](LibraryBitmap& b) { b.name = "NINECHARS"; })},
      {"space in name", with([](LibraryBitmap& b) { b.name = "A B"; })},
      {"bits short", with([](LibraryBitmap& b) { b.bits.pop_back(); })},
      {"zero width", with([](LibraryBitmap& b) {
         b.width = 0;
         b.bits.clear();
       })},
      {"format", with([](LibraryBitmap& b) { b.format = 8; })},
      {"duplicate", {patterned("AC", 2, 2), patterned("ac", 2, 2)}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(encode_library(c.bitmaps, out, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::string error;
  EXPECT_FALSE(write_library("/nonexistent/dir/X.DLL", sample(), &error));
  EXPECT_FALSE(error.empty());
}

TEST(Library, PixelsUseTheScreenPacking) {
  LibraryBitmap b = LibraryBitmap::blank("P", 6, 2);
  b.set_pixel(0, 0, 3);
  b.set_pixel(1, 0, 1);
  b.set_pixel(5, 1, 2);
  b.set_pixel(6, 0, 3);  // outside: ignored
  b.set_pixel(-1, 0, 3); // outside: ignored
  EXPECT_EQ(b.bits, (std::vector<uint8_t>{0x07, 0x00, 0x00, 0x08}));
  EXPECT_EQ(b.pixel(1, 0), 1);
  EXPECT_EQ(b.pixel(5, 1), 2);
  EXPECT_EQ(b.pixel(9, 9), 0);
}

void expect_builtin(const std::vector<LibraryBitmap>& bitmaps) {
  ASSERT_EQ(bitmaps.size(), 5u);
  int previous_ink = -1;
  for (const char* name : {"BTL0", "BTL1", "BTL2", "BTL3", "AC"}) {
    auto it = std::find_if(bitmaps.begin(), bitmaps.end(),
                           [&](const LibraryBitmap& b) { return b.name == name; });
    ASSERT_NE(it, bitmaps.end()) << name;
    EXPECT_LE(it->height, 20) << name; // centred within the top 20 rows
    EXPECT_GT(it->width, 0) << name;
    EXPECT_EQ(it->bits.size(), it->data_size()) << name;
    int ink = 0;
    for (int y = 0; y < it->height; ++y)
      for (int x = 0; x < it->width; ++x) {
        const uint8_t level = it->pixel(x, y);
        EXPECT_TRUE(level == 0 || level == 3) << name; // black on white, for the OR blit
        ink += level == 3;
      }
    EXPECT_GT(ink, 0) << name;
    if (std::string_view(name).starts_with("BTL")) {
      EXPECT_GT(ink, previous_ink) << name << " shows more bars";
      previous_ink = ink;
    }
  }
}

TEST(BuiltinLibrary, HasTheBatteryAndMainsBitmaps) { expect_builtin(builtin_bitmaps()); }

TEST(BuiltinLibrary, IsBuiltIntoTheDataFolder) {
  const fs::path file = fs::path(VISTRELL_BINARY_DIR) / "share/vistrell" / library_file_name;
  std::string error;
  auto lib = Library::load(file, &error);
  ASSERT_TRUE(lib) << error;
  expect_builtin(lib->bitmaps());
}

TEST(BuiltinLibrary, FolderFollowsTheEnvironment) {
  const char* old = std::getenv("VISTRELL_DATA_DIR");
  const std::string saved = old ? old : "";
  setenv("VISTRELL_DATA_DIR", "/some/where", 1);
  EXPECT_EQ(builtin_library_folder(), fs::path("/some/where"));
  unsetenv("VISTRELL_DATA_DIR");
  // The test runs from the build tree, with no share/ beside it.
  EXPECT_EQ(builtin_library_folder(), fs::path(VISTRELL_BINARY_DIR) / "share/vistrell");
  if (old) setenv("VISTRELL_DATA_DIR", saved.c_str(), 1);
}

#ifdef VISTRELL_LIBRARY_TOOL
int run_tool(const std::string& args) {
  const std::string command =
      std::string("'") + VISTRELL_LIBRARY_TOOL + "' " + args + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LibraryTool, ExitStatusOfEachCommand) {
  const auto out = temp_file("tool.dll");
  struct Case {
    std::string args;
    int status;
  };
  const std::vector<Case> cases = {
      {"", 2},
      {"--bogus", 2},
      {"--builtin", 2},
      {"--builtin a b", 2},
      {"--list", 2},
      {"--list /nonexistent/X.DLL", 1},
      {"--builtin '" + out.string() + "'", 0},
      {"--list '" + out.string() + "'", 0},
      {"--help", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run_tool(c.args), c.status) << c.args;
  auto lib = Library::load(out, nullptr);
  ASSERT_TRUE(lib);
  expect_builtin(lib->bitmaps());
  fs::remove(out);
}
#endif

} // namespace
} // namespace vistrell::host
