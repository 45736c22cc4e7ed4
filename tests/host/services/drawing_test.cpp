// Drawing contexts, the attribute words, the rectangle fill, text, the
// library bitmaps and the blit.
#include <filesystem>
#include <gtest/gtest.h>

#include "host/library/bitmap_library.h"
#include "host/platform/screen_memory.h"
#include "host/services/drawing.h"
#include "host/text/font.h"
#include "tests/support/program_loop.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_window.h"

namespace vistrell::host::testing {
namespace {

namespace fs = std::filesystem;

// Each of these services stores a new word and returns the one it replaced, which lets a program
// save an attribute and put it back later.
TEST(ShellDrawing, AttributeServicesReturnThePreviousWord) {
  auto m = make_machine();
  const uint16_t w = vistrell::test::create_test_window(*m, &TestWindow::procedure);
  const uint16_t c = shell_get_dc(w);
  ASSERT_NE(c, 0);
  struct Case {
    uint16_t service;
    uint16_t initial;
  };
  // The expected start values come from a default context, so this test follows a change of the
  // defaults by itself.
  const ContextAttributes initial;
  for (const Case k :
       {Case{72, initial.mode}, Case{73, initial.brush}, Case{74, initial.background},
        Case{75, initial.pen}, Case{77, initial.text_colour}}) {
    SCOPED_TRACE(k.service);
    // Brings the five services to one signature. Service 75 takes three words, of which the first
    // is varied and compared with the pen.
    auto call = [&](uint16_t word) -> uint16_t {
      switch (k.service) {
      case 72:
        return shell_dc_word_72(c, word);
      case 73:
        return shell_dc_word_73(c, word);
      case 74:
        return shell_dc_word_74(c, word);
      case 75:
        return shell_dc_words_75(c, word, 0, 0);
      default:
        return shell_dc_word_77(c, word);
      }
    };
    // Three calls show the whole exchange: the first returns the initial word, the second the
    // 0x111 just stored, and the third returns 0x222 while putting the initial word back.
    EXPECT_EQ(call(0x111), k.initial);
    EXPECT_EQ(call(0x222), 0x111);
    EXPECT_EQ(call(k.initial), 0x222);
  }
  // Another context has its own words; a released one answers 0.
  const uint16_t other = shell_get_dc(w);
  EXPECT_EQ(shell_dc_word_73(other, 0x100), initial.brush);
  shell_release_dc(w, other);
  EXPECT_EQ(shell_dc_word_73(other, 0x100), 0);
  shell_release_dc(w, c);
  EXPECT_EQ(shell_get_dc(0), 0);
}

// Colour words run from dark to light, grey levels from light to dark. The level is 3 minus half
// the high byte, rounded down: 0x500 gives 3 - 2 = 1 and 0x100 gives 3 - 0 = 3.
TEST(ShellDrawing, ColourWordsMapToGreyLevels) {
  const std::vector<std::pair<uint16_t, uint8_t>> cases = {{0x700, 0}, {0x600, 0}, {0x500, 1},
                                                           {0x400, 1}, {0x300, 2}, {0x200, 2},
                                                           {0x100, 3}, {0x000, 3}};
  for (const auto& [word, level] : cases)
    EXPECT_EQ(grey_of_colour(word), level) << word;
}

TEST(ShellDrawing, RectFillsInclusiveCornersWithTheBrushAndClips) {
  auto m = make_machine();
  const uint16_t w = vistrell::test::create_test_window(*m, &TestWindow::procedure);
  const uint16_t c = shell_get_dc(w);
  uint8_t* screen = m->screen();
  std::fill(screen, screen + screen_bytes, 0x55); // light grey everywhere

  shell_dc_words_75(c, 1, 0, 0); // no outline
  shell_dc_word_73(c, 0x100);    // black brush
  // Left, top, right, bottom, with both corners included: x 10 to 13 and y 5 to 7, so 4 by 3
  // pixels.
  const int16_t r[4] = {10, 5, 13, 7};
  shell_dc_rect_66(c, r);
  // Looks two pixels past each side, so a fill that is one pixel too large or too small shows.
  for (int y = 3; y <= 9; ++y)
    for (int x = 8; x <= 15; ++x) {
      const bool inside = x >= 10 && x <= 13 && y >= 5 && y <= 7;
      EXPECT_EQ(level_at(screen, x, y), inside ? 3 : 1) << x << "," << y;
    }

  shell_dc_words_75(c, 0, 0, 0); // solid black outline
  shell_dc_word_73(c, 0x700);    // white inside
  // Reaches past the panel on all sides, so its outline falls outside and the white brush covers
  // what is visible.
  const int16_t big[4] = {-100, -100, 2000, 2000};
  shell_dc_rect_66(c, big);
  EXPECT_EQ(level_at(screen, 0, 0), 0);
  EXPECT_EQ(level_at(screen, 639, 239), 0);
  // Byte 200 of a row lies past the 160 visible ones. The clip must therefore be at pixel 640 and
  // not at the end of the 256-byte row.
  EXPECT_EQ(screen[0 * 256 + 200], 0x55) << "invisible bytes stay";
  // The panel is white by now, so level 3 on the left edge and on the bottom edge can only come
  // from the outline, which lies on the inclusive corners themselves.
  const int16_t outlined[4] = {20, 20, 24, 24};
  shell_dc_rect_66(c, outlined);
  EXPECT_EQ(level_at(screen, 20, 22), 3);
  EXPECT_EQ(level_at(screen, 22, 24), 3);
  EXPECT_EQ(level_at(screen, 22, 22), 0);
}

TEST(ShellDrawing, TheTextScreenSequenceGivesDarkTextOnALightPanel) {
  auto m = make_machine_with_text();
  ASSERT_TRUE(m);
  std::string why;
  // The test opens a renderer of its own, and its glyphs are the reference for the pixels on the
  // screen. Without a font there is nothing to compare, so the test is skipped.
  auto font = TextRenderer::open(&why);
  if (!font) GTEST_SKIP() << "no Japanese font: " << why;

  const uint16_t w = vistrell::test::create_test_window(*m, &TestWindow::procedure);
  uint8_t paint[PAINT_RECORD_BYTES];
  const uint16_t c = shell_begin_paint(w, paint);
  ASSERT_NE(c, 0);
  uint8_t* screen = m->screen();
  std::fill(screen, screen + screen_bytes, 0xFF); // black before the paint

  // The program's order of calls for a text screen.
  const uint16_t mode = shell_dc_word_72(c, 0x111);
  shell_dc_word_72(c, mode);
  // Without an outline the rectangle is brush colour right up to its edge pixels. The old pen word
  // is kept and put back after the fill.
  const uint16_t p = shell_dc_words_75(c, 1, 0, 0);
  uint16_t t = shell_dc_word_77(c, 0x700);
  const uint16_t b = shell_dc_word_73(c, 0x700);
  const int16_t screen_rect[4] = {0, 0, 639, 239};
  shell_dc_rect_66(c, screen_rect);
  shell_dc_words_75(c, p, 0, 0);
  // 0x100 maps to level 3, the darkest, against the level 0 that 0x700 gave the panel.
  t = shell_dc_word_77(c, 0x100);
  const uint16_t a = shell_dc_word_74(c, 1);
  // "Ａ" (full width) then "b".
  const char text[] = "\x82\x60"
                      "b";
  // The length counts bytes, two for the full-width letter and one for "b". The literal is split
  // because "b" is a hex digit and would otherwise be read as part of the escape before it.
  shell_text_out(c, 300, 60, text, 3);
  shell_dc_word_74(c, a);
  shell_dc_word_77(c, t);
  shell_dc_word_73(c, b);
  shell_end_paint(w, paint);

  struct Glyph {
    std::string_view ch;
    int x;
  };
  // The full-width letter is 16 pixels wide, so "b" starts at 300 + 16 = 316.
  for (const Glyph g : {Glyph{"\x82\x60", 300}, Glyph{"b", 316}}) {
    std::vector<uint8_t> bits;
    int width = 0;
    ASSERT_TRUE(font->glyph(g.ch, bits, width));
    int ink = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t want = bits[static_cast<std::size_t>(y * width + x)] ? 3 : 0;
        ink += want == 3;
        EXPECT_EQ(level_at(screen, g.x + x, 60 + y), want) << g.x + x << "," << 60 + y;
      }
    // Guards against an empty glyph, which would match a blank panel pixel for pixel.
    EXPECT_GT(ink, 4);
  }
  EXPECT_EQ(level_at(screen, 299, 60), 0);
  EXPECT_EQ(level_at(screen, 0, 239), 0);
  // The paint context is given back by service 40.
  EXPECT_EQ(shell_dc_word_73(c, 0), 0);
}

// Gives each test a folder with a library of one 6 by 3 bitmap, and keeps the same bitmap in
// memory as the expected result.
class ShellLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    // The pattern (x + y) % 4 has all four levels in each row and moves by one from row to row, so
    // swapped pixels or rows are noticed.
    LibraryBitmap a = LibraryBitmap::blank("BTL2", 6, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x)
        a.set_pixel(x, y, static_cast<uint8_t>((x + y) % 4));
    std::string error;
    ASSERT_TRUE(write_library(folder_.root() / "UNISHELL.DLL", {a}, &error)) << error;
    bitmap_ = a;
  }

  // Maps the library folder to the given letter and turns the built-in library off, so that the
  // answers depend on the file.
  std::unique_ptr<Machine> machine(char letter) {
    MachineOptions o;
    o.drives[letter] = folder_.root();
    o.builtin_library = false;
    return make_machine(std::move(o));
  }

  vistrell::test::TempDrives folder_{"vistrell-shell"};
  LibraryBitmap bitmap_;
};

TEST_F(ShellLibrary, InfoAndBitsComeFromTheLibraryOnTheDrive) {
  for (const char letter : {'I', 'J'}) {
    SCOPED_TRACE(letter);
    auto m = machine(letter);
    const std::string lib = std::string(1, letter) + ":\\UNISHELL.DLL";
    uint32_t size = 0;
    uint16_t width = 0, height = 0, format = 0;
    // The name is stored as "BTL2" and asked for in small letters: the lookup ignores case.
    ASSERT_NE(shell_get_library_bitmap_info(lib.c_str(), "btl2", &size, &width, &height, &format),
              0);
    EXPECT_EQ(size, bitmap_.data_size());
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(format, library_format_2bpp);
    // A name the library lacks and a drive that is not mapped both answer 0. Neither may spoil the
    // size already reported for BTL2, since the load below still has to work.
    EXPECT_EQ(shell_get_library_bitmap_info(lib.c_str(), "AC", &size, &width, &height, &format), 0);
    const char* other = letter == 'I' ? "J:\\UNISHELL.DLL" : "I:\\UNISHELL.DLL";
    EXPECT_EQ(shell_get_library_bitmap_info(other, "BTL2", &size, &width, &height, &format), 0);

    // The load is given no buffer length. Eight marked bytes after the reported size show whether
    // it writes too much.
    std::vector<uint8_t> buffer(size + 8, 0xAB);
    const int32_t bits = shell_load_library_bitmap(lib.c_str(), "BTL2", buffer.data());
    EXPECT_NE(bits, 0);
    EXPECT_TRUE(std::equal(bitmap_.bits.begin(), bitmap_.bits.end(), buffer.begin()));
    for (std::size_t i = size; i < buffer.size(); ++i)
      EXPECT_EQ(buffer[i], 0xAB) << i;
  }
}

// Here no size was asked for first, so the load must refuse and leave the buffer alone, although
// its 16 bytes would hold the 6-byte bitmap.
TEST_F(ShellLibrary, BitsAreNotWrittenWithoutAReportedSize) {
  auto m = machine('I');
  uint8_t buffer[16];
  std::fill(std::begin(buffer), std::end(buffer), 0xAB);
  EXPECT_EQ(shell_load_library_bitmap("I:\\UNISHELL.DLL", "BTL2", buffer), 0);
  for (const uint8_t byte : buffer)
    EXPECT_EQ(byte, 0xAB);
}

// The battery indicator's way with the library: the size from I:, else
// from J:; one buffer of that size; the bits from I:, else from J:. With
// both drives mapped and a library file changing between the calls, the
// copy must stay within the buffer made from the latest answer.
TEST(ShellLibraryTwoDrives, TheCopyStaysWithinTheBufferOfTheLatestAnswer) {
  // At four pixels to the byte, 64 pixels take 16 bytes, times 40 rows. Six pixels take 2 bytes,
  // times 3 rows.
  const LibraryBitmap big = LibraryBitmap::blank("BTL2", 64, 40); // 640 bytes
  const LibraryBitmap small = LibraryBitmap::blank("BTL2", 6, 3); // 6 bytes
  const LibraryBitmap other = LibraryBitmap::blank("OTHER", 10, 1);
  struct Library {
    std::vector<LibraryBitmap> on_i, on_j;
  };
  struct Case {
    const char* name;
    Library earlier;       // the libraries of an earlier, complete draw
    Library queried;       // the libraries when the sizes are asked for
    Library copied;        // the libraries when the bits are copied
    uint32_t buffer_bytes; // the size the draw makes its buffer from
  };
  // In the first case I: once told 640, then fails, and J: answers 6; I: has its large bitmap back
  // when the bits are copied. In the second, J: once told 640 but I: now answers 6, so J: is not
  // asked again, yet J: is the drive holding the bitmap at copy time. Either way at most 6 bytes
  // may be written.
  const std::vector<Case> cases = {
      // A failed answer for I: must forget the size I: told before.
      {"a failed query forgets", {{big}, {small}}, {{other}, {small}}, {{big}, {small}}, 6},
      // J: told more, earlier; the buffer is made from I:'s answer.
      {"the other drive told more", {{other}, {big}}, {{small}, {big}}, {{other}, {big}}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vistrell::test::TempDrives drives("vistrell-library");
    // Replaces the library files on both drives while the machine may be running, which is how a
    // change between two calls is staged.
    auto write = [&](const Library& l) {
      for (const auto& [letter, bitmaps] : {std::pair{'I', l.on_i}, std::pair{'J', l.on_j}}) {
        fs::create_directories(drives.drive(letter));
        std::string error;
        ASSERT_TRUE(write_library(drives.path(letter, "UNISHELL.DLL"), bitmaps, &error)) << error;
      }
    };
    write(c.earlier);
    MachineOptions o;
    o.drives['I'] = drives.drive('I');
    o.drives['J'] = drives.drive('J');
    o.builtin_library = false;
    auto m = make_machine(std::move(o));
    ASSERT_TRUE(m);
    // Makes one complete draw and returns the size its buffer was made from. J: is asked only when
    // I: answers 0, and the size is 0 when both fail.
    auto draw = [&](const Library* changed_before_copy) {
      uint32_t size = 0;
      uint16_t width = 0, height = 0, format = 0;
      if (shell_get_library_bitmap_info("I:\\UNISHELL.DLL", "BTL2", &size, &width, &height,
                                        &format) == 0 &&
          shell_get_library_bitmap_info("J:\\UNISHELL.DLL", "BTL2", &size, &width, &height,
                                        &format) == 0)
        size = 0;
      // The change has to come after the size query and before the load, the gap in which a
      // remembered size and the file can disagree.
      if (changed_before_copy != nullptr) write(*changed_before_copy);
      constexpr std::size_t guard = 16;
      std::vector<uint8_t> buffer(size + guard, 0xAB);
      int32_t bits = shell_load_library_bitmap("I:\\UNISHELL.DLL", "BTL2", buffer.data());
      if (bits == 0) bits = shell_load_library_bitmap("J:\\UNISHELL.DLL", "BTL2", buffer.data());
      EXPECT_NE(bits, 0);
      for (std::size_t i = size; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], 0xAB) << "written beyond the buffer of " << size << " at " << i;
      return size;
    };
    // This first draw makes the machine learn the earlier sizes. Without it there would be no old
    // answer for the second draw to trip over.
    draw(nullptr);
    write(c.queried);
    EXPECT_EQ(draw(&c.copied), c.buffer_bytes);
  }
}

TEST_F(ShellLibrary, BlitCombinesSourceOrDestinationOrCopies) {
  struct Case {
    uint32_t rop;
    uint8_t (*expect)(uint8_t source, uint8_t dest);
  };
  // Levels are two-bit numbers, so OR works on their bits: source 1 over destination 2 gives 3,
  // while a copy gives 1.
  const std::vector<Case> cases = {
      {rop_source_or_dest, [](uint8_t s, uint8_t d) { return static_cast<uint8_t>(s | d); }},
      {rop_source_copy, [](uint8_t s, uint8_t) { return s; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rop);
    auto m = machine('I');
    const uint16_t w = vistrell::test::create_test_window(*m, &TestWindow::procedure);
    uint8_t* screen = m->screen();
    // A varied background, invisible bytes included, makes both the OR and any stray write
    // visible.
    for (std::size_t i = 0; i < screen_bytes; ++i)
      screen[i] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> before(screen, screen + screen_bytes);

    uint32_t size = 0;
    uint16_t width = 0, height = 0, format = 0;
    ASSERT_NE(
        shell_get_library_bitmap_info("I:\\UNISHELL.DLL", "BTL2", &size, &width, &height, &format),
        0);
    const uint16_t c = shell_get_dc(w);
    const uint16_t bm = shell_create_bitmap(w, format);
    ASSERT_NE(bm, 0);
    std::vector<uint8_t> buffer(size);
    const int32_t bits = shell_load_library_bitmap("I:\\UNISHELL.DLL", "BTL2", buffer.data());
    shell_set_bitmap_bits(bm, bits);
    // Width 6 from x 637 would reach 642, so just the source columns 0 to 2 land on the panel, in
    // rows 2 to 4.
    shell_blit(c, 637, 2, width, height, bm, 0, 0, k.rop); // partly beyond the right edge
    shell_delete_bitmap(bm);
    shell_release_dc(w, c);

    for (int y = 0; y < 8; ++y)
      for (int x = 630; x < 640; ++x) {
        const uint8_t d = level_at(before.data(), x, y);
        const bool covered = x >= 637 && y >= 2 && y < 5;
        // For example, screen pixel (638, 3) takes source pixel (1, 1), which is level 2. The copy
        // gives 2 and the OR gives 2 | d.
        const uint8_t want = covered ? k.expect(bitmap_.pixel(x - 637, y - 2), d) : d;
        EXPECT_EQ(level_at(screen, x, y), want) << x << "," << y;
      }
    // Columns 640 to 642 would fall into byte 160 of their rows, so a blit without the right clip
    // changes these bytes.
    for (int y = 0; y < 240; ++y)
      for (int b = 160; b < 256; ++b)
        ASSERT_EQ(screen[y * 256 + b], before[static_cast<std::size_t>(y * 256 + b)]);
  }
}

// Checks all 16 pairs of levels for each operation. The operand held at 0 has no influence on
// these three results.
TEST(ShellDrawing, RopTruthTables) {
  for (uint8_t s = 0; s < 4; ++s)
    for (uint8_t d = 0; d < 4; ++d) {
      EXPECT_EQ(apply_rop3(rop_source_or_dest, 0, s, d), s | d);
      EXPECT_EQ(apply_rop3(rop_source_copy, 0, s, d), s);
      // Bits 16 to 23 of a raster operation are its truth table. In 0x66 the bits are set where
      // exactly one of source and destination is 1, so levels 3 and 1 give 2.
      EXPECT_EQ(apply_rop3(0x00660046, 0, s, d), s ^ d); // source XOR destination
    }
}

TEST(ShellDrawing, BitmapsNeedAWindowAndAKnownFormat) {
  auto m = make_machine();
  // Without a window, or with a format it doesn't know, the service returns handle 0.
  EXPECT_EQ(shell_create_bitmap(0, library_format_2bpp), 0);
  const uint16_t w = vistrell::test::create_test_window(*m, &TestWindow::procedure);
  EXPECT_EQ(shell_create_bitmap(w, 99), 0);
  const uint16_t bm = shell_create_bitmap(w, library_format_2bpp);
  EXPECT_NE(bm, 0);
  // Bits from nowhere and a blit of an empty bitmap change nothing.
  shell_set_bitmap_bits(bm, 12345);
  std::vector<uint8_t> before(m->screen(), m->screen() + screen_bytes);
  // The bitmap is valid but holds no bits, as 12345 did not come from a load. The target area is
  // in full view, so anything drawn would show in the comparison.
  shell_blit(shell_get_dc(w), 0, 0, 100, 100, bm, 0, 0, rop_source_copy);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), m->screen()));
}

} // namespace
} // namespace vistrell::host::testing
