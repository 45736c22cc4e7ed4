// The tools explain a refused picture from the loader's own reason code:
// each kind of file the device cannot show loads with result 1 (or -1 - P)
// and a reason whose sentence names it; a usable one loads with none.
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/tools/bmp_diagnosis.h"
#include "images/bmp.h"
#include "tests/images/picture_files.h"

namespace {

using namespace pictures_test;

// A 4 x 2 picture at `bits` bits with a full palette and all its rows.
BmpSpec small(uint16_t bits) {
  // The base for the cases below: they change one thing in it, so the refusal can be put down to
  // that change.
  BmpSpec s;
  s.width = 4;
  s.height = 2;
  s.bits = bits;
  // Two to the power of bits entries, 256 at 8 bits. Deeper pictures get no palette.
  if (bits <= 8) s.palette.assign(size_t{1} << bits, Colour{10, 200, 30});
  s.rows_top_down.assign(2, Bytes(static_cast<size_t>(bmp_stride(4, bits)), 1));
  return s;
}

// The spec is a copy, and it is changed before the file is built, so the bytes follow from the
// change. A plain function pointer takes only lambdas that capture nothing.
Bytes with(BmpSpec s, void (*change)(BmpSpec&)) {
  change(s);
  return make_bmp(s);
}

TEST_F(PictureTest, RefusalsNameWhatTheDeviceCannotShow) {
  struct Case {
    const char* name;
    Bytes bytes;
    uint8_t reason;
    const char* sentence_part; // "" for a usable file
  };
  // The next few files are damaged after they are built, which gives contents that do not agree
  // with their own headers.
  Bytes not_bmp = make_bmp(small(8));
  not_bmp[0] = 'P';
  Bytes cut = make_bmp(small(8));
  // Thirty bytes reach past the 14-byte file header but end inside the info header.
  cut.resize(30);
  Bytes os2 = make_bmp(small(8));
  // Offset 14 holds the info header's size, and 12 is the size of the OS/2 form.
  put32(os2, 14, 12);
  Bytes rows_cut = make_bmp(small(24));
  // The headers stay whole and the last row lacks 3 bytes, so this fails later than the file cut
  // to 30.
  rows_cut.resize(rows_cut.size() - 3);
  Bytes too_wide = make_bmp(small(24));
  // Offset 18 is the width. The file has rows for 4 pixels only, so the expected reason also
  // requires the width to be judged before the missing data.
  put32(too_wide, 18, 40000);
  const Case cases[] = {
      {"usable", make_bmp(small(8)), REFUSED_NOTHING, ""},
      {"usable_v5", with(small(24), [](BmpSpec& s) { s.info_size = 124; }), REFUSED_NOTHING, ""},
      {"signature", not_bmp, REFUSED_NOT_BMP, "no \"BM\" signature"},
      {"os2", os2, REFUSED_OS2_HEADER, "OS/2"},
      {"odd_header", with(small(8), [](BmpSpec& s) { s.info_size = 64; }), REFUSED_HEADER_SIZE,
       "header size"},
      {"sixteen_bits", make_bmp(small(16)), REFUSED_DEPTH_16, "16 bits per pixel"},
      {"thirty_two_bits", make_bmp(small(32)), REFUSED_DEPTH_32, "32 bits per pixel"},
      {"run_length", with(small(8), [](BmpSpec& s) { s.compression = 1; }), REFUSED_RLE,
       "run-length compressed"},
      {"bit_fields", with(small(24), [](BmpSpec& s) { s.compression = 3; }), REFUSED_BIT_FIELDS,
       "bit fields"},
      {"top_down", with(small(8), [](BmpSpec& s) { s.height = -2; }), REFUSED_TOP_DOWN, "top-down"},
      {"too_wide", too_wide, REFUSED_TOO_WIDE, "--width 4096"},
      {"no_rows", with(small(8), [](BmpSpec& s) { s.height = 0; }), REFUSED_NO_PIXELS, "no pixels"},
      {"short", cut, REFUSED_HEADER_CUT, "cut short"},
      {"rows_cut", rows_cut, REFUSED_TRUNCATED, "ends before its last row"},
      {"huge_colour_count", with(small(8), [](BmpSpec& s) { s.colours_used = 0xFFFF0004u; }),
       REFUSED_SEEK_FAILED, "colours-used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dos = write(std::string(c.name) + ".BMP", c.bytes);
    const int32_t result = load_picture(dos.c_str());
    // BMP refusals share the result 1; what tells them apart is load_refusal, which load_picture
    // leaves behind.
    EXPECT_EQ(result, c.reason == REFUSED_NOTHING ? 0 : 1);
    EXPECT_EQ(load_refusal, c.reason);
    const std::string sentence = vistrell::host::refusal_sentence(load_refusal);
    // A search for "" would succeed in any sentence, so the usable files need an exact comparison.
    if (std::string(c.sentence_part).empty()) {
      EXPECT_EQ(sentence, "");
    } else {
      EXPECT_NE(sentence.find(c.sentence_part), std::string::npos) << sentence;
      EXPECT_EQ(sentence.find('\n'), std::string::npos);
    }
  }
}

TEST_F(PictureTest, MgbRefusalsAndMissingFilesHaveReasons) {
  struct Case {
    const char* name;
    Bytes bytes;
    uint8_t reason;
  };
  Bytes long_row = mgb_header(1, 8, 1);
  // The row length comes low byte first, so this claims 0x8000 bytes for a row of 8 pixels.
  long_row.insert(long_row.end(), {0x00, 0x80});
  // Here the length is 1, which covers 0x85 and leaves 0x11 outside.
  Bytes past_row = mgb_header(1, 8, 1);
  past_row.insert(past_row.end(), {0x01, 0x00, 0x85, 0x11}); // a run whose value lies past the row
  Bytes rows_cut = mgb_header(0, 8, 2);
  // Two rows of 8 pixels at four pixels a byte need 4 bytes; this gives 3.
  rows_cut.insert(rows_cut.end(), {0x11, 0x22, 0x33});
  const Case cases[] = {
      {"HEAD.MGB", Bytes{1, 0, 0, 0, 8, 0}, REFUSED_MGB_HEADER_CUT},
      {"CODING.MGB", mgb_header(2, 8, 1), REFUSED_MGB_CODING},
      {"EMPTY.MGB", mgb_header(0, 0, 1), REFUSED_MGB_NO_PIXELS},
      {"LONG.MGB", long_row, REFUSED_MGB_ROW_LENGTH},
      {"PAST.MGB", past_row, REFUSED_MGB_PACKET},
      {"CUT.MGB", rows_cut, REFUSED_MGB_TRUNCATED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // MGB refusals are negative, unlike the 1 of a refused BMP.
    EXPECT_LT(load_picture(write(c.name, c.bytes).c_str()), 0);
    EXPECT_EQ(load_refusal, c.reason);
    EXPECT_NE(vistrell::host::refusal_sentence(load_refusal), "");
  }
  // A file that cannot be opened has a result of its own, 2, and still sets a reason.
  EXPECT_EQ(load_picture("C:\\NONE.BMP"), 2);
  EXPECT_EQ(load_refusal, REFUSED_CANNOT_OPEN);
  // A load that works clears the reason of the one before.
  Bytes good = mgb_header(0, 4, 1);
  // One byte is the whole picture: 4 pixels of 2 bits.
  good.push_back(0x1B);
  EXPECT_EQ(load_picture(write("GOOD.MGB", good).c_str()), 0);
  EXPECT_EQ(load_refusal, REFUSED_NOTHING);
}

TEST(RefusalSentences, EveryReasonHasOne) {
  EXPECT_EQ(vistrell::host::refusal_sentence(REFUSED_NOTHING), "");
  // A reason added before PICTURE_REFUSAL_COUNT without a sentence fails here. The counter is a
  // uint8_t, so the count must not exceed 255 or the loop would not end.
  for (uint8_t code = REFUSED_NOTHING + 1; code < PICTURE_REFUSAL_COUNT; ++code) {
    EXPECT_NE(vistrell::host::refusal_sentence(code), "") << int{code};
  }
  // The count itself is the first code past the end and must give an empty sentence.
  EXPECT_EQ(vistrell::host::refusal_sentence(PICTURE_REFUSAL_COUNT), "");
}

} // namespace
