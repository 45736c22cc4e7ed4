/*
 * Draws text into a guarded screen buffer and compares the visible pixels with a picture rebuilt
 * from the renderer's own glyph bitmaps, so these tests judge placement, paper and clipping. The
 * fixture runs its tests once per font backend, and its SetUp must open a renderer or skip before
 * a test body uses text_. A Screen goes to draw, then to expect_drawn, which repeats the layout
 * cell by cell. Two glyph tests look at the bitmaps themselves, and the last two tests need no
 * open font.
 */
#include <algorithm>
#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "host/text/font.h"

namespace vistrell::host {
namespace {

// Counts whole rows, including the bytes past the visible ones, because hidden_bytes_are reads
// those too.
constexpr int kScreenBytes = TextRenderer::row_bytes * TextRenderer::screen_height;
constexpr std::size_t kGuard = 64;
// As four 2-bit pixels this is 1, 1, 2, 2 from the left, so a stray run of one solid level changes
// it.
constexpr uint8_t kGuardByte = 0xA5;

// Screen memory with guard bytes on both sides, to catch stray writes.
class Screen {
public:
  // The whole buffer starts as guard bytes and the body then overwrites the middle, which leaves
  // 64 of them at either end.
  explicit Screen(uint8_t fill = 0) : mem_(kScreenBytes + 2 * kGuard, kGuardByte) {
    std::fill_n(data(), kScreenBytes, fill);
  }
  uint8_t* data() { return mem_.data() + kGuard; }
  // Four pixels share a byte, the leftmost in the low bits: x = 5 reads byte 1 shifted right by 2.
  // Nothing checks the range, so x must stay within 0 to 639 to mean a visible pixel.
  uint8_t pixel(int x, int y) {
    return static_cast<uint8_t>(data()[y * TextRenderer::row_bytes + x / 4] >> (x % 4 * 2) & 3);
  }
  bool guards_intact() const {
    return std::all_of(mem_.begin(), mem_.begin() + kGuard,
                       [](uint8_t b) { return b == kGuardByte; }) &&
           std::all_of(mem_.end() - kGuard, mem_.end(), [](uint8_t b) { return b == kGuardByte; });
  }
  // Bytes of the rows beyond the visible 160.
  bool hidden_bytes_are(uint8_t v) {
    for (int y = 0; y < TextRenderer::screen_height; ++y)
      for (int b = 160; b < TextRenderer::row_bytes; ++b)
        if (data()[y * TextRenderer::row_bytes + b] != v) return false;
    return true;
  }

private:
  std::vector<uint8_t> mem_;
};

// The label also becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct Backend {
  const char* label;
  FontPaths paths;
};
// GoogleTest finds this by argument-dependent lookup and prints the label instead of the struct's
// raw bytes.
void PrintTo(const Backend& c, std::ostream* out) { *out << c.label; }

const std::filesystem::path kMisc = "/usr/share/fonts/X11/misc";
const std::filesystem::path kUnifont = "/usr/share/fonts/opentype/unifont/unifont_jp.otf";

std::vector<Backend> backends() {
  return {
      {"default", {}},
      {"shinonome", {kMisc / "shnm8x16r.pcf.gz", kMisc / "shnmk16.pcf.gz", {}}},
      {"unifont", {{}, {}, kUnifont}},
  };
}

class TextTest : public ::testing::TestWithParam<Backend> {
protected:
  void SetUp() override {
    std::string error;
    const FontPaths& p = GetParam().paths;
    // The "default" backend has no paths and takes the overload that finds a font by itself.
    if (p.single_byte.empty() && p.unicode.empty()) {
      text_ = TextRenderer::open(&error);
    } else {
      // GTEST_SKIP returns from SetUp, so open is not tried with a file that is absent, and the
      // test body does not run.
      for (const auto& f : {p.single_byte, p.double_byte, p.unicode})
        if (!f.empty() && !std::filesystem::exists(f)) GTEST_SKIP() << f << " not installed";
      text_ = TextRenderer::open(p, &error);
    }
    if (!text_) GTEST_SKIP() << "no font: " << error;
  }

  // Uses EXPECT because ASSERT cannot return from a function that has a value. The result holds
  // one byte per pixel, row by row, 1 for ink.
  std::vector<uint8_t> bits(std::string_view ch, int& width) {
    std::vector<uint8_t> b;
    EXPECT_TRUE(text_->glyph(ch, b, width)) << "no glyph for " << ch;
    return b;
  }

  // What drawing must give: each cell's glyph placed at (x, y), clipped.
  void expect_drawn(Screen& screen, long long x, long long y, std::string_view text, uint8_t ink,
                    std::optional<uint8_t> paper, uint8_t background) {
    // One byte per pixel, unlike the packed screen. Pixels that no cell touches must keep this
    // level.
    std::vector<uint8_t> expected(640 * 240, background);
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t n = TextRenderer::char_length(text, pos);
      std::vector<uint8_t> g;
      int w = 0;
      // The result is ignored on purpose: a missing glyph still gives an empty cell with a width,
      // and its paper must be drawn.
      text_->glyph(text.substr(pos, n), g, w);
      ASSERT_EQ(w, n == 2 ? 16 : 8);
      for (int r = 0; r < 16; ++r)
        for (int c = 0; c < w; ++c) {
          // The sums are made in long long, so a start at INT_MAX does not overflow here.
          const long long px = x + c, py = y + r;
          if (px < 0 || px >= 640 || py < 0 || py >= 240) continue;
          const bool on = g[static_cast<std::size_t>(r * w + c)] != 0;
          // Ink wins, then paper if there is one; without paper the background stays as it was.
          if (on || paper) expected[static_cast<std::size_t>(py * 640 + px)] = on ? ink : *paper;
        }
      // The advance happens for clipped cells too, so text that starts left of the screen can
      // still run into it.
      x += w;
      pos += n;
    }
    // Counts every wrong pixel but lists the first five, since a misplaced glyph would otherwise
    // flood the output.
    int wrong = 0;
    for (int py = 0; py < 240; ++py)
      for (int px = 0; px < 640; ++px)
        if (screen.pixel(px, py) != expected[static_cast<std::size_t>(py * 640 + px)] &&
            wrong++ < 5)
          ADD_FAILURE() << "pixel (" << px << ", " << py << ") is " << int{screen.pixel(px, py)};
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(screen.guards_intact());
  }

  std::unique_ptr<TextRenderer> text_;
};

int ink_count(const std::vector<uint8_t>& b) {
  return static_cast<int>(std::count(b.begin(), b.end(), uint8_t{1}));
}

TEST_P(TextTest, GlyphsHaveTheirCellWidthAndInk) {
  struct Case {
    const char* ch;
    int width;
  };
  // The half-width kana is a single byte and gets the narrow cell although it is not ASCII.
  for (const Case& c : {Case{"A", 8}, Case{"\xB1", 8} /* ｱ */, Case{"\x83\x41", 16} /* ア */,
                        Case{"\x82\x75", 16} /* Ｖ */, Case{"\x95\x73", 16} /* 不 */}) {
    int width = 0;
    const auto b = bits(c.ch, width);
    EXPECT_EQ(width, c.width) << c.ch;
    ASSERT_EQ(b.size(), static_cast<std::size_t>(16 * c.width));
    // More than five ink pixels rules out a blank cell passing as a glyph.
    EXPECT_GT(ink_count(b), 5) << c.ch;
  }
}

TEST_P(TextTest, LinesKeepTheirShape) {
  // "一" is one horizontal stroke, "|" one vertical stroke.
  int width = 0;
  auto one = bits("\x88\xEA", width);
  int rows_with_ink = 0, widest = 0;
  for (int r = 0; r < 16; ++r) {
    // Row r of a 16-wide glyph starts at byte r * 16.
    const int n = static_cast<int>(std::count(one.begin() + r * 16, one.begin() + r * 16 + 16, 1));
    rows_with_ink += n > 0;
    widest = std::max(widest, n);
  }
  // Two rows are allowed because fonts differ in stroke thickness. A bitmap with rows and columns
  // swapped would fail both this and the bar below.
  EXPECT_LE(rows_with_ink, 2);
  EXPECT_GE(widest, 12);
  auto bar = bits("|", width);
  int cols_with_ink = 0, tallest = 0;
  for (int c = 0; c < 8; ++c) {
    int n = 0;
    for (int r = 0; r < 16; ++r)
      n += bar[static_cast<std::size_t>(r * 8 + c)];
    cols_with_ink += n > 0;
    tallest = std::max(tallest, n);
  }
  EXPECT_LE(cols_with_ink, 2);
  EXPECT_GE(tallest, 10);
}

TEST_P(TextTest, SingleAndDoubleByteInkLandsOnTheGlyphPixels) {
  const std::string text = "A\x83\x41\xB1\x95\x73"; // Aアｱ不
  // 0 starts on a byte boundary, while 13 and 301 start one pixel into a byte, so glyph rows
  // straddle bytes.
  for (int x : {0, 13, 301}) {
    Screen screen;
    text_->draw(screen.data(), x, 7, text, 3, std::nullopt);
    expect_drawn(screen, x, 7, text, 3, std::nullopt, 0);
    EXPECT_TRUE(screen.hidden_bytes_are(0));
  }
}

TEST_P(TextTest, OpaqueAndTransparentPaper) {
  const std::string text = "V\x82\x75";
  // No paper and paper 0 are different cases: the first keeps the grey, the second overwrites it
  // with level 0.
  for (std::optional<uint8_t> paper :
       {std::optional<uint8_t>{}, std::optional<uint8_t>{0}, std::optional<uint8_t>{2}}) {
    // 0x55 is level 1 in all four pixels of a byte, hence the background 1 given to expect_drawn.
    Screen screen(0x55); // light grey everywhere
    text_->draw(screen.data(), 50, 100, text, 3, paper);
    expect_drawn(screen, 50, 100, text, 3, paper, 1);
  }
}

TEST_P(TextTest, ClipsAtEveryEdge) {
  const std::string text = "Ag\x83\x41W\x95\x73";
  struct Pos {
    int x, y;
  };
  // The text is 56 pixels wide. At (-47, -9) its last 9 columns and last 7 rows remain; at (639,
  // 239) a single pixel does. The INT_MAX positions would overflow if a cell's offset were added
  // in int.
  for (Pos p :
       {Pos{-5, 0}, Pos{-20, 3}, Pos{-47, -9}, Pos{620, 0}, Pos{633, 230}, Pos{0, -10},
        Pos{100, 235}, Pos{639, 239}, Pos{-100000, 0}, Pos{100000, 5}, Pos{0, 1000000},
        Pos{0, -1000000}, Pos{INT_MIN, INT_MIN}, Pos{INT_MAX, INT_MAX}, Pos{INT_MAX - 3, 0}}) {
    SCOPED_TRACE(testing::Message() << "at " << p.x << ", " << p.y);
    Screen screen(0xFF);
    text_->draw(screen.data(), p.x, p.y, text, 1, 2);
    expect_drawn(screen, p.x, p.y, text, 1, 2, 3);
    EXPECT_TRUE(screen.hidden_bytes_are(0xFF));
  }
}

TEST_P(TextTest, MissingGlyphsLeaveAnEmptyCell) {
  // 0xF0 0x40 is in the user-defined area: no font has it.
  std::vector<uint8_t> b;
  // Starts at 0, so the 16 below shows that glyph sets the width even when it returns false.
  int width = 0;
  EXPECT_FALSE(text_->glyph("\xF0\x40", b, width));
  EXPECT_EQ(width, 16);
  EXPECT_EQ(ink_count(b), 0);
  Screen screen(0xFF);
  // The literal is split because "\x40A" would be read as one hex escape. The final 0x83 has no
  // second byte and takes an 8-pixel cell of its own.
  text_->draw(screen.data(), 0, 0,
              "\xF0\x40"
              "A\x83",
              3, 0);
  expect_drawn(screen, 0, 0,
               "\xF0\x40"
               "A\x83",
               3, 0, 3);
  // Row 8 of the missing cell must be paper 0, not the 3 the screen was filled with.
  for (int x = 0; x < 16; ++x)
    EXPECT_EQ(screen.pixel(x, 8), 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextTest, ::testing::ValuesIn(backends()),
                         [](const auto& param_info) {
                           return std::string(param_info.param.label);
                         });

TEST(TextWidth, CountsEightPerByteAndSixteenPerPair) {
  struct Case {
    const char* text;
    int width;
  };
  // A lead byte without a partner counts 8, so "A\x83" is 8 + 8. The last text is two pairs, 16 +
  // 16.
  for (const Case& c :
       {Case{"", 0}, Case{"VISTRELL.TXT", 96}, Case{"\x82\x75\x82\x68", 32},
        Case{"A\xB1\x83\x41", 32}, Case{"A\x83", 16}, Case{"\xE0\x40\xFC\xFC", 32}}) {
    EXPECT_EQ(TextRenderer::text_width(c.text), c.width) << c.text;
  }
}

TEST(TextOpen, RefusesMissingAndHalfPairs) {
  std::string error;
  EXPECT_EQ(TextRenderer::open(FontPaths{{}, {}, "/nonexistent/font.otf"}, &error), nullptr);
  EXPECT_NE(error.find("font.otf"), std::string::npos);
  // A single-byte font without its double-byte partner is refused whether or not the file is
  // installed.
  EXPECT_EQ(TextRenderer::open(FontPaths{kMisc / "shnm8x16r.pcf.gz", {}, {}}, &error), nullptr);
  EXPECT_FALSE(error.empty());
  // Empty paths do not fall back to the default font in this overload.
  EXPECT_EQ(TextRenderer::open(FontPaths{}, &error), nullptr);
}

} // namespace
} // namespace vistrell::host
