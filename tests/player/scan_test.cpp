// The number and word readers and the small text helpers of the player.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "player/movie_list.h"
#include "player/scan.h"
#include "player/script.h"
#include "player_fixture.h"
#include "state/state.h"

namespace {

// Checks the text readers that the list and script code build on, first on strings and then on an
// open file. The string functions return positions or counts, with -1 or 0 for nothing found, and
// 16-bit results wrap. The path helpers treat text as code page 932 bytes and depend on the
// globals script_path and script_dir_end, which the plain tests must set and reset themselves. The
// file readers share one read position, so the order of their calls matters.
struct NumberCase {
  const char* text;
  int16_t end; // -1: no number
  int16_t value;
};

// Leading whitespace and one sign are accepted, but nothing may stand between sign and digits.
// Values outside 16 bits wrap: 70000 - 65536 = 4464, and -32769 becomes 32767. The returned
// position is the one just after the last digit.
TEST(ScanNumber, ReadsAsPercentD) {
  const NumberCase cases[] = {
      {"25", 2, 25},       {"  -7x", 4, -7},     {"+12,3", 3, 12},   {"\t\r\n9", 4, 9},
      {"-", -1, 0},        {"- 5", -1, 0},       {"", -1, 0},        {"x12", -1, 0},
      {"32767", 5, 32767}, {"32768", 5, -32768}, {"70000", 5, 4464}, {"-32769", 6, 32767},
      {"0007", 4, 7},
  };
  for (const auto& c : cases) {
    int16_t value = 0;
    EXPECT_EQ(scan_number(c.text, &value), c.end) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(ScanNumber, PairNeedsCommaRightAfterFirst) {
  // Blanks may follow the comma but not precede it. The result counts the numbers read, and a
  // second number that is missing leaves its variable at the 0 set before the call.
  struct Case {
    const char* text;
    int16_t read;
    int16_t first, second;
  } cases[] = {
      {"440,10", 2, 440, 10}, {"440, 10", 2, 440, 10}, {"440 ,10", 1, 440, 0},
      {"880,x", 1, 880, 0},   {"x", 0, 0, 0},          {"-2,-50", 2, -2, -50},
  };
  for (const auto& c : cases) {
    int16_t a = 0, b = 0;
    EXPECT_EQ(scan_pair(c.text, &a, &b), c.read) << c.text;
    EXPECT_EQ(a, c.first) << c.text;
    EXPECT_EQ(b, c.second) << c.text;
  }
}

TEST(ScanNumber, FormatsEveryRange) {
  // The longest text, -32768, takes six characters and the closing zero, so it fits in eight
  // bytes.
  char text[8];
  for (int16_t v : {int16_t{0}, int16_t{7}, int16_t{-12}, int16_t{32767}, int16_t{-32768}}) {
    EXPECT_EQ(format_number(text, v), static_cast<int16_t>(std::to_string(v).size()));
    EXPECT_EQ(std::string(text), std::to_string(v));
  }
}

TEST(TextHelpers, WordsBlanksAndLineEnds) {
  EXPECT_EQ(word_end("pic.bmp xc"), 7);
  EXPECT_EQ(word_end("pic.bmp\tx"), 7);
  EXPECT_EQ(word_end("alone"), 5);
  EXPECT_EQ(word_end(" lead"), 0);
  EXPECT_EQ(skip_blanks(" \t x"), 3);
  EXPECT_EQ(skip_blanks("x "), 0);

  // CR and LF are removed only from the end, however many there are; the one inside "a\rb" stays.
  // The result is the index of the last character left, or -1 when nothing is left.
  struct Case {
    const char* line;
    const char* left;
    int16_t last;
  } cases[] = {{"abc\r\n", "abc", 2}, {"abc\n\r\n", "abc", 2}, {"\r\n", "", -1},
               {"", "", -1},          {"a\rb\n", "a\rb", 2},   {"ab", "ab", 1}};
  for (const auto& c : cases) {
    // The line is shortened in place, so each case works on a writable copy.
    char line[16];
    std::strcpy(line, c.line);
    EXPECT_EQ(strip_line_end(line), c.last) << c.line;
    EXPECT_STREQ(line, c.left);
  }

  EXPECT_EQ(last_separator("D:\\MOVIES\\A.TXT"), 9);
  EXPECT_EQ(last_separator("D:A.TXT"), 1);
  EXPECT_EQ(last_separator("A.TXT"), -1);
  EXPECT_EQ(last_separator(""), -1);
  // A byte 0x5C after a lead byte is the second half of a character.
  EXPECT_EQ(last_separator("D:\\M\\\x83\x5C\x83\x74.TXT"), 4); // ソフ
  EXPECT_EQ(last_separator("D:\\\x95\x5C\x8E\x86\\A.TXT"), 7); // 表紙
  // Both 0x5C bytes follow lead bytes, so no separator remains.
  EXPECT_EQ(last_separator("\xE0\x5C\xFC\x5C"), -1);
  EXPECT_EQ(last_separator("D:\\\xBF\xCC\xC4\\A.TXT"), 6); // ｿﾌﾄ: single bytes
  EXPECT_EQ(last_separator("\xA0\\\x80\\\xFD\\"), 5);      // no lead bytes
  // The scan must not step over the closing zero in search of a second byte.
  EXPECT_EQ(last_separator("A:\x83"), 1);                  // a lead byte alone
}

TEST(TextHelpers, ResolvesAgainstTheScriptFolder) {
  reset_program_state();
  std::strcpy(script_path, "D:\\MOVIES\\SHOW.TXT");
  // Index of the backslash after MOVIES. Everything up to and including it is put before a
  // relative name, while a name with its own drive or leading backslash is taken unchanged.
  script_dir_end = 9;
  struct Case {
    const char* name;
    const char* resolved;
  } cases[] = {{"PIC.BMP", "D:\\MOVIES\\PIC.BMP"},
               {"A:X.BMP", "A:X.BMP"},
               {"\\ROOT.BMP", "\\ROOT.BMP"},
               {"SUB\\P.MGB", "D:\\MOVIES\\SUB\\P.MGB"},
               {"", "D:\\MOVIES\\"}};
  char dest[PATH_BYTES];
  for (const auto& c : cases) {
    resolve_script_path(dest, c.name);
    EXPECT_STREQ(dest, c.resolved);
  }
  script_dir_end = -1;
  resolve_script_path(dest, "PIC.BMP");
  EXPECT_STREQ(dest, "PIC.BMP");

  // Too long for the buffer: cut at 81 bytes, nothing written beyond.
  script_dir_end = 9;
  // Eight spare bytes behind the buffer reveal a write past its end. The folder takes 10 bytes, so
  // 71 of the 100 N's fit.
  char guarded[PATH_BYTES + 8];
  std::memset(guarded, '#', sizeof guarded);
  const std::string name(100, 'N');
  resolve_script_path(guarded, name.c_str());
  EXPECT_EQ(std::strlen(guarded), PATH_BYTES - 1u);
  EXPECT_EQ(std::string(guarded, 10), "D:\\MOVIES\\");
  for (size_t i = PATH_BYTES; i < sizeof guarded; ++i)
    EXPECT_EQ(guarded[i], '#');
  reset_program_state();
}

using FileScan = player_test::PlayerTest;

TEST_F(FileScan, ReadsNumbersAndBoundedWordsFromAFile) {
  // One file serves the whole test, and each read starts where the one before stopped, so adding
  // or moving a read changes what all later ones see.
  write('d', "N.TXT", "  12\r\n-3 +x 7,8 word \r\n" + std::string(10, 'W') + " end");
  dos_file* f = file_open("D:\\N.TXT", "r");
  ASSERT_NE(f, nullptr);
  int16_t v = 0;
  EXPECT_EQ(read_file_number(f, &v), 1);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(read_file_number(f, &v), 1);
  EXPECT_EQ(v, -3);
  EXPECT_EQ(read_file_number(f, &v), 0); // "+x": the sign is taken, the x stays
  EXPECT_EQ(file_getc(f), 'x');
  EXPECT_EQ(read_file_number(f, &v), 1);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(file_getc(f), ',');
  // Room for five characters and the closing zero. A longer word is handed out in pieces: -1 with
  // the first five bytes, then the rest as a word of its own.
  char word[6];
  EXPECT_EQ(read_file_word(f, word, 6), 1); // "8"
  EXPECT_STREQ(word, "8");
  EXPECT_EQ(read_file_word(f, word, 6), 1);
  EXPECT_STREQ(word, "word");
  EXPECT_EQ(read_file_word(f, word, 6), -1); // ten bytes do not fit in five
  EXPECT_STREQ(word, "WWWWW");
  EXPECT_EQ(read_file_word(f, word, 6), 1); // the rest of the long word
  EXPECT_STREQ(word, "WWWWW");
  EXPECT_EQ(read_file_word(f, word, 6), 1);
  EXPECT_STREQ(word, "end");
  // At the end of the file both readers give 0.
  EXPECT_EQ(read_file_word(f, word, 6), 0);
  EXPECT_EQ(read_file_number(f, &v), 0);
  file_close(f);
}

} // namespace
