// The tables the browser build draws and converts text with answer exactly
// as the native build's FreeType fonts and iconv do.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "host/common/cp932.h"
#include "host/common/cp932_table.h"
#include "host/text/font.h"
#include "host/text/glyph_table.h"

namespace vistrell::host {
namespace {

// The fonts are encoded to a table and read back, so a fault in either the encoding or the reading
// shows here.
TEST(GlyphTable, DrawsEveryCharacterAsTheFonts) {
  std::string error;
  const auto fonts = TextRenderer::open(&error);
  ASSERT_NE(fonts, nullptr) << error;
  const auto table = TextRenderer::from_table(GlyphTable::encode(*fonts), &error);
  ASSERT_NE(table, nullptr) << error;
  EXPECT_EQ(table->description(), fonts->description());
  std::vector<uint8_t> a, b;
  int wa = 0, wb = 0;
  int found = 0;
  for (unsigned first = 0; first < 256; ++first) {
    // 256 stands for no second byte: each first byte is tried once alone and then, in effect, with
    // all 256 partners.
    for (unsigned second = 0; second < 257; ++second) {
      std::string ch(1, static_cast<char>(first));
      if (second < 256) ch += static_cast<char>(second);
      const bool fa = fonts->glyph(ch, a, wa);
      const bool fb = table->glyph(ch, b, wb);
      // The widths and bits are compared after a miss too, so a failed lookup must leave both
      // buffers alike.
      ASSERT_EQ(fa, fb) << first << ' ' << second;
      ASSERT_EQ(wa, wb);
      ASSERT_EQ(a, b) << first << ' ' << second;
      found += fa ? 1 : 0;
    }
  }
  // Two sides that found nothing would also agree; this count rules that out.
  EXPECT_GT(found, 7000);
  // Whole texts land in screen memory byte for byte the same, paper or not.
  const std::string text = "VISTRELL \x93\x6F\x98\x5E\xBF\xCC\xC4 \x81\x40\xEA\xA4\x81";
  // The fill is not zero, so zeros written by only one side would show.
  std::vector<uint8_t> sa(256 * 240, 0x55), sb(256 * 240, 0x55);
  // At -12 the text starts left of the first column. All draws pile up in the same two buffers,
  // which are compared once at the end.
  for (int x : {-12, 0, 3, 601}) {
    fonts->draw(sa.data(), x, 5, text, 3, std::nullopt);
    table->draw(sb.data(), x, 5, text, 3, std::nullopt);
    fonts->draw(sa.data(), x, 230, text, 2, uint8_t{1});
    table->draw(sb.data(), x, 230, text, 2, uint8_t{1});
  }
  EXPECT_EQ(sa, sb);
}

TEST(GlyphTable, RefusesBrokenTables) {
  // The callback ignores its bool and accepts only 'A'; it fills the bits for refused codes too,
  // so the return value alone decides.
  const std::string good =
      GlyphTable::encode("none", [](bool, uint16_t code, std::vector<uint8_t>& bits) {
        bits.assign(16 * 8, 1);
        return code == 'A';
      });
  std::string error;
  ASSERT_TRUE(GlyphTable::parse(good, &error)) << error;
  // A changed start, one byte missing and one byte too many: the length must match exactly.
  const std::vector<std::string> bad = {"", "VGLYPHS2" + good.substr(8),
                                        good.substr(0, good.size() - 1), good + "x"};
  for (const auto& b : bad) {
    error.clear();
    EXPECT_FALSE(GlyphTable::parse(b, &error));
    EXPECT_FALSE(error.empty());
  }
}

class Cp932TableTest : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so the tests may use table_ without
  // checking it.
  void SetUp() override {
    std::string error;
    const auto bytes = Cp932Table::from_iconv(&error);
    ASSERT_TRUE(bytes) << error;
    auto parsed = Cp932Table::parse(*bytes, &error);
    ASSERT_TRUE(parsed) << error;
    table_ = std::move(*parsed);
  }
  std::optional<Cp932Table> table_;
};

TEST_F(Cp932TableTest, ConvertsEveryCharacterAsIconv) {
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned second = 0; second < 257; ++second) {
      std::string ch(1, static_cast<char>(first));
      if (second < 256) ch += static_cast<char>(second);
      ASSERT_EQ(table_->to_utf8(ch, true), cp932_to_utf8(ch)) << first << ' ' << second;
      ASSERT_EQ(*table_->to_utf8(ch, false, "\xEF\xBF\xBD"), cp932_text_to_utf8(ch));
      ASSERT_EQ(table_->char_to_utf32(ch), cp932_char_to_utf32(ch)) << first << ' ' << second;
      const auto utf8 = cp932_to_utf8(ch);
      // The way back is compared with iconv's answer, not with ch, because two codes may share one
      // character.
      if (utf8) {
        ASSERT_EQ(table_->from_utf8(*utf8), utf8_to_cp932(*utf8));
      }
    }
  }
}

TEST_F(Cp932TableTest, ConvertsRandomBytesAsIconv) {
  // The fixed seed repeats the same strings on every run, so a failure can be reproduced.
  std::mt19937 random(932);
  std::uniform_int_distribution<int> byte(0, 255), length(0, 12);
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    for (int n = length(random); n > 0; --n)
      s += static_cast<char>(byte(random));
    ASSERT_EQ(table_->to_utf8(s, true), cp932_to_utf8(s));
    ASSERT_EQ(*table_->to_utf8(s, false, "?"),
              IconvHandle("UTF-8", "CP932").convert_lenient(s, "?"));
    // As UTF-8: mostly broken sequences, which both refuse.
    ASSERT_EQ(table_->from_utf8(s), utf8_to_cp932(s));
  }
  // Cases random bytes would rarely hit: ED A0 80 encodes a surrogate and C0 AF is an overlong
  // '/'.
  for (const std::string s :
       {"登録ｿﾌﾄ", "夜景\\夜景.TXT", "\xED\xA0\x80", "\xC0\xAF", "é", "😀", "~¥‾"})
    EXPECT_EQ(table_->from_utf8(s), utf8_to_cp932(s)) << s;
}

} // namespace
} // namespace vistrell::host
