// Section navigation over a script of pictures, directives and an empty line.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "device/platform.h"
#include "player/section.h"
#include "player_fixture.h"
#include "state/state.h"

namespace {

class SectionTest : public player_test::PlayerTest {
protected:
  // Writes the lines (CR LF) and opens them; offsets_ holds each line's start.
  dos_file* script(const std::vector<std::string>& lines) {
    offsets_.clear();
    int32_t at = 0;
    for (const auto& l : lines) {
      offsets_.push_back(at);
      at += static_cast<int32_t>(l.size()) + 2;
    }
    offsets_.push_back(at); // the end
    write_lines('d', "S.TXT", lines);
    return open_script("D:\\S.TXT");
  }
  std::vector<int32_t> offsets_;
};

TEST_F(SectionTest, MovesBetweenPictureLines) {
  // 0 "-k"  1 A  2 "-5"  3 B  4 "-5"  5 ""  6 C  7 "-k"
  dos_file* f = script({"-k", "A.MGB", "-5", "B.MGB xc", "-5", "", "C.MGB", "-k"});
  const auto& o = offsets_;
  struct Case {
    const char* what;
    uint16_t mode;
    int line_shown; // section_pos is this line's offset
    int position;   // the script stands at this line's offset
    int16_t result;
    int lands; // line whose offset the script is left at
  } cases[] = {
      {"up from B", 0, 3, 4, 0, 1},
      {"up from A", 0, 1, 2, -1, 2},
      {"up from C", 0, 6, 7, 0, 5},               // the empty line is a candidate
      {"up from beyond the last", 0, 8, 7, 0, 6}, // no candidate at or after: the last one
      {"down from A", 1, 1, 2, 0, 3},
      {"down from B", 1, 3, 4, 0, 5},
      {"down from C, nothing follows", 1, 6, 7, -1, 7},
      {"down after the rewind", 1, 3, 0, 0, 5},
      {"down after the rewind from C", 1, 6, 0, 0, 6}, // repeats the current picture
      {"first", 0x10, 6, 7, 0, 1},
      {"first from the top", 0x10, 1, 0, 0, 1},
      {"last", 0x11, 1, 2, 0, 6},
      {"last when none follows", 0x11, 6, 7, -1, 7},
      {"only bits 0 and 4 count", 0xEE, 6, 7, 0, 5}, // 0xEE & 0x11 = 0: up
      {"only bits 0 and 4 count, down", 0x31, 1, 2, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    section_pos = o[static_cast<size_t>(c.line_shown)];
    ASSERT_EQ(file_seek(f, o[static_cast<size_t>(c.position)], FILE_SEEK_SET), 0);
    EXPECT_EQ(seek_section(f, c.mode), c.result);
    EXPECT_EQ(file_tell(f), o[static_cast<size_t>(c.lands)]);
    EXPECT_EQ(section_pos, o[static_cast<size_t>(c.line_shown)]);
  }
}

TEST_F(SectionTest, ScriptOfDirectivesOnly) {
  dos_file* f = script({"-k", "-5", "-c"});
  for (const uint16_t mode : std::vector<uint16_t>{0, 1, 0x10, 0x11}) {
    ASSERT_EQ(file_seek(f, offsets_[1], FILE_SEEK_SET), 0);
    EXPECT_EQ(seek_section(f, mode), -1) << mode;
    EXPECT_EQ(file_tell(f), offsets_[1]);
  }
}

TEST_F(SectionTest, LongLineCountsAsSeveral) {
  std::string long_line = "A.MGB";
  long_line.resize(600, ' ');
  dos_file* f = script({long_line, "-k"});
  section_pos = 0;
  EXPECT_EQ(seek_section(f, 1), 0);
  EXPECT_EQ(file_tell(f), 511); // the second piece is a candidate of its own
}

} // namespace
