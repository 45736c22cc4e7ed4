// The MGB reader: header fields, raw and run-length rows, the width and
// capacity cuts, every packet rule, and the -1 - P result of a failure.
#include <gtest/gtest.h>
#include <ostream>
#include <random>

#include "images/bmp.h"
#include "images/image_store.h"
#include "images/mgb.h"
#include "tests/images/picture_files.h"

namespace pictures_test {
namespace {

using MgbTest = PictureTest;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct HeaderCase {
  const char* name;
  uint32_t coding, width, height;
  int32_t result;
  uint16_t stored_width;
};
void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

class MgbHeaderTest : public PictureTest, public ::testing::WithParamInterface<HeaderCase> {};

// A 640-wide (or as given) picture of one raw row of 0x1B bytes.
TEST_P(MgbHeaderTest, ReadsOnlyTheLowParts) {
  const HeaderCase& c = GetParam();
  const Bytes file = mgb_header(c.coding, c.width, c.height) + Bytes(160, 0x1B);
  image_width = 9;
  EXPECT_EQ(load_picture(write("H.MGB", file).c_str()), c.result);
  EXPECT_EQ(image_width, c.stored_width);
  if (c.result == 0) {
    EXPECT_EQ(row_of(0)[159], 0x1B);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MgbHeaderTest,
    ::testing::Values(HeaderCase{"Raw", 0, 640, 1, 0, 640},
                      HeaderCase{"CodingHighBytesIgnored", 0x100, 640, 1, 0, 640},
                      HeaderCase{"WidthHighBitsIgnored", 0, 0x00010280, 1, 0, 640},
                      HeaderCase{"CodingTwo", 2, 640, 1, -1 - 12, 9},
                      HeaderCase{"ZeroWidth", 0, 0x10000, 1, -1 - 12, 9},
                      HeaderCase{"ZeroHeight", 0, 640, 0x10000, -1 - 12, 9}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MgbTest, ShortHeaderFails) {
  EXPECT_EQ(load_picture(write("S.MGB", Bytes(11, 0)).c_str()), -1 - 11);
  EXPECT_EQ(load_picture(write("E.MGB", Bytes()).c_str()), -1);
}

// Raw rows: bottom row first, whole bytes stored, the rest passed over.
struct RawCase {
  uint32_t width;
  uint16_t stored;
  size_t used, row_bytes;
};

TEST_F(MgbTest, RawRowsAtEachWidth) {
  const RawCase cases[] = {{640, 640, 160, 160},
                           {5, 5, 1, 2},
                           {3, 3, 0, 1},
                           {1025, 1025, 256, 257},
                           {5000, 4096, 1024, 1250}};
  for (const RawCase& c : cases) {
    SCOPED_TRACE(c.width);
    fill_banks(0x5A);
    // Three rows, row r (top first) made of bytes r + 1; bottom row first.
    Bytes file = mgb_header(0, c.width, 3);
    for (int r = 2; r >= 0; --r)
      file = file + Bytes(c.row_bytes, static_cast<uint8_t>(r + 1));
    ASSERT_EQ(load_picture(write("R.MGB", file).c_str()), 0);
    EXPECT_EQ(image_width, c.stored);
    EXPECT_EQ(image_height, 3);
    for (int r = 0; r < 3; ++r) {
      for (size_t i = 0; i < c.used; ++i)
        ASSERT_EQ(row_of(r)[i], r + 1);
      if (c.used < static_cast<size_t>(row_units_of(image_width)) * 256) {
        EXPECT_EQ(row_of(r)[c.used], 0x5A);
      }
    }
  }
}

// Taller than the capacity: 640 x 2000 in 252-row banks keeps the top
// 1008 rows, raw and run-length alike.
TEST_F(MgbTest, TallPicturesKeepTheirTopRows) {
  for (uint32_t coding : {0u, 1u}) {
    SCOPED_TRACE(coding);
    Bytes file = mgb_header(coding, 640, 2000);
    for (int r = 1999; r >= 0; --r) {
      const uint8_t v = static_cast<uint8_t>(r % 251);
      if (coding == 0) {
        file = file + Bytes(160, v);
      } else if (r % 2 == 0) {
        file = file + Bytes{4, 0, 0xFF, v, 0xA1, v}; // two runs: 127 + 33 bytes
      } else {
        file = file + Bytes{0, 0} + Bytes(160, v); // row length 0: a raw row
      }
    }
    ASSERT_EQ(load_picture(write("T.MGB", file).c_str()), 0);
    EXPECT_EQ(image_height, 1008);
    EXPECT_EQ(row_of(0), banks[0]);
    for (int r : {0, 1, 251, 252, 1006, 1007}) {
      EXPECT_EQ(row_of(r)[0], r % 251) << r;
      EXPECT_EQ(row_of(r)[159], r % 251) << r;
    }
  }
}

// One run-length row of a 16-pixel-wide picture (4 stored bytes), over a
// store row holding 5A 5A 5A 5A; then a raw check row that shows the
// reader went on at the place the row length gives.
struct PacketCase {
  const char* name;
  Bytes row;
  Bytes stored;
};
void PrintTo(const PacketCase& c, std::ostream* out) { *out << c.name; }

class PacketTest : public PictureTest, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(PacketTest, DecodesIntoTheStoreRow) {
  const PacketCase& c = GetParam();
  fill_banks(0x5A);
  const Bytes file = mgb_header(1, 16, 2) + c.row + Bytes{0, 0, 1, 2, 3, 4};
  ASSERT_EQ(load_picture(write("P.MGB", file).c_str()), 0);
  EXPECT_EQ(Bytes(row_of(1), row_of(1) + 4), c.stored);
  EXPECT_EQ(Bytes(row_of(0), row_of(0) + 4), (Bytes{1, 2, 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PacketTest,
    ::testing::Values(
        PacketCase{"RunThenLiteral", {4, 0, 0x83, 0x00, 0x01, 0xFF}, {0, 0, 0, 0xFF}},
        PacketCase{"RawRow", {0, 0, 9, 8, 7, 6}, {9, 8, 7, 6}},
        PacketCase{
            "EmptyRunStoresNothing", {4, 0, 0x80, 0x77, 0x84, 0x11}, {0x11, 0x11, 0x11, 0x11}},
        PacketCase{"SurplusRunIsCut", {4, 0, 0x86, 0x22, 0x83, 0x33}, {0x22, 0x22, 0x22, 0x22}},
        PacketCase{"SurplusLiteralPassedOver", {7, 0, 0x06, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}},
        PacketCase{"ShortRowKeepsTheRest", {2, 0, 0x82, 0x44}, {0x44, 0x44, 0x5A, 0x5A}},
        PacketCase{"ZeroLiteralIsEmpty", {4, 0, 0x00, 0x84, 0x66, 0x00}, {0x66, 0x66, 0x66, 0x66}}),
    [](const auto& p) { return std::string(p.param.name); });

// Files outside the format: refused with -1 - P, P past the row and the
// next row length read with it
// (or the end of the file); nothing beyond the row is decoded.
struct BrokenCase {
  const char* name;
  Bytes rows;
  int32_t position; // where the reader stops
};
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

class BrokenTest : public PictureTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenTest, FailsWithThePosition) {
  const BrokenCase& c = GetParam();
  const Bytes file = mgb_header(1, 16, 2) + c.rows;
  EXPECT_EQ(load_picture(write("B.MGB", file).c_str()), -1 - c.position);
  EXPECT_EQ(image_width, 16);
  EXPECT_EQ(image_height, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BrokenTest,
    ::testing::Values(BrokenCase{"EndsInsideARow", {0, 0, 1, 2}, 16},
                      BrokenCase{"EndsBeforeALength", {0, 0, 1, 2, 3, 4, 9}, 19},
                      BrokenCase{"EndsInsideARun", {2, 0, 0x84}, 15},
                      BrokenCase{"RunPastItsRow", {1, 0, 0x84, 0x11, 0, 0, 1, 2, 3, 4}, 17},
                      BrokenCase{
                          "LiteralPastItsRow", {3, 0, 0x04, 1, 2, 3, 4, 0, 0, 1, 2, 3, 4}, 19},
                      BrokenCase{"RowLengthTooLong", {0x00, 0x80, 1, 2, 3, 4}, 14},
                      BrokenCase{"PassesOverTheEnd", {9, 0, 0x84, 0x11}, 16}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MgbTest, RawFileEndingEarlyReportsItsSize) {
  Bytes file = mgb_header(0, 640, 240) + Bytes(160 * 100 + 7, 0);
  EXPECT_EQ(load_picture(write("SHORT.MGB", file).c_str()), -1 - static_cast<int32_t>(file.size()));
  EXPECT_EQ(image_width, 640);
  EXPECT_EQ(image_height, 240);
}

// Without a store every row is passed over and nothing is written.
// A tall raw picture cut short, inside the bottom rows that are passed
// over or inside a kept row, fails at the file's end; image_height is set
// only once the pass-over is done.
TEST_F(MgbTest, TallRawFileCutShortFailsAtItsEnd) {
  const Bytes whole = mgb_header(0, 640, 2000) + Bytes(160 * 2000, 0x1B);
  for (const size_t rows : {size_t{500}, size_t{1500}}) {
    SCOPED_TRACE(rows);
    image_height = 7;
    const Bytes file(whole.begin(),
                     whole.begin() + static_cast<std::ptrdiff_t>(12 + 160 * rows + 9));
    EXPECT_EQ(load_picture(write("TC.MGB", file).c_str()), -1 - static_cast<int32_t>(file.size()));
    EXPECT_EQ(image_height, rows > 2000 - 1008 ? 1008 : 7);
  }
}

TEST_F(MgbTest, NoStoreLoadsAnEmptyPicture) {
  start(256);
  ASSERT_EQ(bank_rows, 0);
  const Bytes file = mgb_header(0, 640, 2) + Bytes(320, 1);
  EXPECT_EQ(load_picture(write("N.MGB", file).c_str()), 0);
  EXPECT_EQ(image_width, 640);
  EXPECT_EQ(image_height, 0);
}

// Files of some megabytes, read in many large pieces: rows of 4096 pixels
// as eight literals of 127 bytes and one of 8 (1033 packet bytes), their
// bytes telling the row, the top 252 of 2000 rows stored (63-row banks
// for a picture this wide).
Bytes wide_literal_row(int r) {
  Bytes packets;
  for (int k = 0; k < 9; ++k) {
    const int count = k < 8 ? 127 : 8;
    packets.push_back(static_cast<uint8_t>(count));
    for (int i = 0; i < count; ++i)
      packets.push_back(static_cast<uint8_t>(r * 7 + k * 127 + i));
  }
  Bytes row{static_cast<uint8_t>(packets.size()), static_cast<uint8_t>(packets.size() >> 8)};
  return row + packets;
}

TEST_F(MgbTest, LongRunLengthFilesReadInPieces) {
  Bytes file = mgb_header(1, 4096, 2000);
  for (int r = 1999; r >= 0; --r) {
    const Bytes row = wide_literal_row(r);
    file.insert(file.end(), row.begin(), row.end());
  }
  ASSERT_EQ(load_picture(write("L.MGB", file).c_str()), 0);
  EXPECT_EQ(image_height, 252);
  for (int r : {0, 1, 62, 63, 200, 251}) {
    for (int i : {0, 126, 127, 500, 1016, 1023}) {
      ASSERT_EQ(row_of(r)[i], static_cast<uint8_t>(r * 7 + i)) << r << " " << i;
    }
  }
}

TEST_F(MgbTest, LongRunLengthFilesFailWhereTheReadsStop) {
  Bytes rows;
  for (int r = 1999; r >= 0; --r) {
    const Bytes row = wide_literal_row(r);
    rows.insert(rows.end(), row.begin(), row.end());
  }
  const Bytes head = mgb_header(1, 4096, 2000);
  const size_t row_bytes = 1035;
  // The file ends inside a row passed over, inside a stored row, inside
  // the last row's length field.
  for (size_t cut : {size_t{500} * row_bytes + 300, size_t{1900} * row_bytes + 1000,
                     size_t{1999} * row_bytes + 1}) {
    SCOPED_TRACE(cut);
    const Bytes file = head + Bytes(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(load_picture(write("C.MGB", file).c_str()), -1 - static_cast<int32_t>(file.size()));
  }
  // A run past its row far into the file stops after that row and the
  // next row's length.
  Bytes broken = rows;
  const size_t at = 1800 * row_bytes; // a stored row
  broken[at] = 1;
  broken[at + 1] = 0;
  broken[at + 2] = 0x85;
  EXPECT_EQ(load_picture(write("M.MGB", head + broken).c_str()),
            -1 - static_cast<int32_t>(head.size() + at + 5));
  // A row length beyond 32767 read ahead with a passed-over row.
  broken = rows;
  broken[900 * row_bytes + 1] = 0x80;
  EXPECT_EQ(load_picture(write("N.MGB", head + broken).c_str()),
            -1 - static_cast<int32_t>(head.size() + 900 * row_bytes + 2));
}

// A wide row that fails late, after 600 bytes from runs of 30 and
// literals of 10: the bytes decoded up to the failing packet are stored
// (with the part of a cut literal that came), the rest of the store row
// keeps what it held.
TEST_F(MgbTest, WideRowFailingLateKeepsWhatDecoded) {
  Bytes packets;
  Bytes decoded;
  for (int k = 0; k < 15; ++k) {
    const uint8_t v = static_cast<uint8_t>(k + 1);
    packets = packets + Bytes{0x80 | 30, v, 10};
    decoded.insert(decoded.end(), 30, v);
    for (int i = 0; i < 10; ++i) {
      packets.push_back(static_cast<uint8_t>(100 + k * 10 + i));
      decoded.push_back(static_cast<uint8_t>(100 + k * 10 + i));
    }
  }
  struct Case {
    const char* name;
    Bytes last;       // the packet bytes after the 600 decoded bytes
    uint32_t missing; // row length bytes beyond the file's end
    Bytes kept;       // what of the last packet is stored
  };
  const Case cases[] = {
      {"LiteralPastTheRow", {20, 1, 2, 3, 4, 5}, 0, {}},
      {"RunValuePastTheRow", {0x85}, 0, {}},
      {"FileEndsInsideALiteral", {20, 1, 2, 3, 4, 5}, 15, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_banks(0x5A);
    const size_t length = packets.size() + c.last.size() + c.missing;
    const Bytes file = mgb_header(1, 4096, 1) +
                       Bytes{static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)} +
                       packets + c.last;
    EXPECT_EQ(load_picture(write("F.MGB", file).c_str()), -1 - static_cast<int32_t>(file.size()));
    Bytes expected = decoded + c.kept;
    expected.resize(1024, 0x5A);
    EXPECT_EQ(Bytes(row_of(0), row_of(0) + 1024), expected);
  }
}

// Raw rows among run-length rows of a picture wider than the store keeps:
// each stores 1024 bytes and passes over the other 226.
TEST_F(MgbTest, RawRowsAmongCodedRowsPassOverTheirRest) {
  Bytes file = mgb_header(1, 5000, 300);
  for (int r = 299; r >= 0; --r) {
    const uint8_t v = static_cast<uint8_t>(r);
    if (r % 3 == 0) {
      file = file + Bytes{0, 0} + Bytes(1024, v) + Bytes(226, 0xEE);
    } else {
      // 1250 bytes in ten runs of 125.
      Bytes packets;
      for (int k = 0; k < 10; ++k)
        packets = packets + Bytes{0xFD, v};
      file = file + Bytes{20, 0} + packets;
    }
  }
  ASSERT_EQ(load_picture(write("W.MGB", file).c_str()), 0);
  EXPECT_EQ(image_width, 4096);
  EXPECT_EQ(image_height, 252); // the bottom 48 rows passed over
  for (int r : {0, 1, 2, 3, 150, 251}) {
    EXPECT_EQ(row_of(r)[0], static_cast<uint8_t>(r)) << r;
    EXPECT_EQ(row_of(r)[1023], static_cast<uint8_t>(r)) << r;
  }
  // The last row raw and its rest cut: the pass over fails at the end.
  Bytes cut = mgb_header(1, 5000, 2) + Bytes{0, 0} + Bytes(1250, 1) + Bytes{0, 0} + Bytes(1100, 2);
  EXPECT_EQ(load_picture(write("X.MGB", cut).c_str()), -1 - static_cast<int32_t>(cut.size()));
}

// Wide rows of packets of every length, runs and literals mixed, some rows
// ending short of the row, some decoding past it: every stored byte is the
// one a byte-by-byte decoding gives, and the bytes a short row leaves keep
// what the store held.
TEST_F(MgbTest, PacketsOfEveryLengthDecodeByteForByte) {
  enum { ROWS = 60, USED = 1024 };
  std::mt19937 engine(7);
  const auto random = [&engine] { return static_cast<uint32_t>(engine()); };
  fill_banks(0x5A);
  Bytes file = mgb_header(1, 4096, ROWS);
  std::vector<Bytes> expected;
  for (int r = 0; r < ROWS; ++r) {
    const uint32_t target = r % 3 == 0 ? USED - 1 - random() % 300 : USED + random() % 200;
    Bytes packets;
    Bytes row(USED, 0x5A);
    uint32_t done = 0;
    while (done < target) {
      const uint32_t count = random() % 3 == 0 ? random() % 128 : random() % 20;
      const bool run = random() % 2 == 0;
      const uint8_t value = static_cast<uint8_t>(random());
      packets.push_back(static_cast<uint8_t>((run ? 0x80 : 0) | count));
      if (run) packets.push_back(value);
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t b = run ? value : static_cast<uint8_t>(random());
        if (!run) packets.push_back(b);
        if (done + i < USED) row[done + i] = b;
      }
      done += count;
    }
    file = file +
           Bytes{static_cast<uint8_t>(packets.size()), static_cast<uint8_t>(packets.size() >> 8)} +
           packets;
    expected.push_back(row);
  }
  ASSERT_EQ(load_picture(write("E.MGB", file).c_str()), 0);
  ASSERT_EQ(image_height, ROWS);
  for (int r = 0; r < ROWS; ++r) {
    // The file's first row is the picture's bottom.
    EXPECT_EQ(Bytes(row_of(ROWS - 1 - r), row_of(ROWS - 1 - r) + USED),
              expected[static_cast<size_t>(r)])
        << r;
  }
}

} // namespace
} // namespace pictures_test
