// The paint message: which screen a paint draws from the globals, the texts
// and their places as the shell is asked to draw them, the attribute
// sequence around a text screen, and a paint during a hand-over.
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "display/paint.h"
#include "images/bmp.h"
#include "images/image_store.h"
#include "state/state.h"
#include "tests/frame/frame_fixture.h"

namespace frame_test {
namespace {

// Sets the program's globals, paints the window once and checks what reached the shell. The paint
// helper turns each text-drawing record (service 96) into a Line, so a whole screen is compared as
// one ordered list, repeated lines included. Tests that care about order or attributes read the
// trace itself instead. The globals choose the screen and outlive a paint, so they must be set
// before painting and put back between cases.
struct Line {
  int64_t x, y;
  std::string text; // UTF-8 as the trace shows it
  int64_t length;   // bytes in code page 932
  bool operator==(const Line&) const = default;
};
// Lets a failed comparison print the lines as readable text instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Line& l) {
  return o << "(" << l.x << ", " << l.y << ", \"" << l.text << "\", " << l.length << ")";
}

// These literals are UTF-8, but the shell is given lengths in code page 932, where each of these
// characters takes two bytes. The title's eight characters make 16, so size() cannot be used for
// them.
const std::string title = "ＶＩＳＴＲＥＬＬ";
const std::string not_found = "ファイルが見つかりません。";
const std::string read_failed = "ファイルの読み込みに失敗しました。";
const std::string format_wrong = "書式が間違っています。";

// Every text screen starts with the version, the title and the version again.
std::vector<Line> head(const std::string& version_text = "1.2") {
  // The fixed places agree with centring: 320 - 4 * 3 = 308 for the version and 320 - 4 * 16 = 256
  // for the title.
  return {{308, 80, version_text, 3}, {256, 60, title, 16}, {308, 80, version_text, 3}};
}
// A line centred for its byte length.
// (an ASCII text's length is its size).
Line centred(int64_t y, const std::string& text, int64_t length = -1) {
  if (length < 0) length = static_cast<int64_t>(text.size());
  // Half the width is four pixels a byte. VISTRELL.TXT has 12 bytes and starts at 320 - 48 = 272.
  return {320 - 4 * length, y, text, length};
}

class Paint : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    write_script("S0.TXT", {"-k"});
    make_machine();
    window_ = make_program_window();
    // Must follow the base SetUp, which resets the globals. The value 12 is drawn as 1.2, and 7 as
    // 0.7.
    version = 12;
  }

  // Opens the script as the current slot's.
  void open_script() {
    std::strcpy(script_path, (list_dos + "S0.TXT").c_str());
    script_file = file_open(script_path, "r");
    ASSERT_NE(script_file, nullptr);
  }

  // Clears the trace first, so anything wanted from an earlier paint must be read before the next
  // call. The lines keep the order in which they were drawn.
  std::vector<Line> paint() {
    trace().clear();
    EXPECT_EQ(paint_window(window_), 0);
    std::vector<Line> out;
    for (const auto& r : trace().calls(96))
      out.push_back({r.number(1), r.number(2), r.text(3), r.number(4)});
    return out;
  }

  // Kept apart from main_window so that the window can be put back after a reset of the globals.
  uint16_t window_ = 0;
};

// Takes the left list by value and appends to that copy, so head() can be extended in an
// expression.
std::vector<Line> operator+(std::vector<Line> a, const std::vector<Line>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Paint, StatusScreensNameWhatIsMissingOrFailed) {
  const std::string script = list_dos + "S0.TXT";
  const std::string picture = list_dos + "NOPE.MGB";
  struct Case {
    const char* name;
    std::function<void()> set;
    std::vector<Line> lines;
  };
  // The cases share one window and run in order, each starting from reset globals. Rows are fixed:
  // the script at 110, the file concerned at 130 and the reason at 150, with a row left blank when
  // it has nothing to name.
  const std::vector<Case> cases = {
      {"no movie list", [] {},
       head() + std::vector<Line>{centred(130, "VISTRELL.TXT"), centred(150, not_found, 26)}},
      {"a missing picture",
       [&] {
         open_script();
         std::strcpy(list_path, "D:\\DATA\\VISTRELL\\VISTRELL.TXT");
         std::strcpy(aux_path, picture.c_str());
       },
       head() + std::vector<Line>{centred(110, script), centred(130, picture),
                                  centred(150, not_found, 26)}},
      {"a script that cannot be opened",
       [&] {
         std::strcpy(list_path, "D:\\DATA\\VISTRELL\\VISTRELL.TXT");
         std::strcpy(script_path, script.c_str());
         // Both paths are equal, so the name is drawn once, at 130, and row 110 stays empty.
         std::strcpy(aux_path, script.c_str());
       },
       head() + std::vector<Line>{centred(130, script), centred(150, not_found, 26)}},
      {"the same path with the script open",
       [&] {
         // The list path is not set here, yet the script is named and not VISTRELL.TXT. An open
         // script does not bring back the second name while the paths are equal.
         open_script();
         std::strcpy(aux_path, script.c_str());
       },
       head() + std::vector<Line>{centred(130, script), centred(150, not_found, 26)}},
      {"a read failure with its position",
       [&] {
         open_script();
         std::strcpy(list_path, "D:\\L.TXT");
         std::strcpy(aux_path, picture.c_str());
         status = 2;
         // A position above 65535 shows that the number is not cut to 16 bits. Its seven
         // characters bring the length from 34 to 41.
         read_error = 70000;
       },
       head() + std::vector<Line>{centred(110, script), centred(130, picture),
                                  centred(150, read_failed + "[70000]", 41)}},
      {"a read failure with the lowest number",
       [&] {
         std::strcpy(list_path, "D:\\L.TXT");
         status = 2;
         // This value has no positive counterpart in 32 bits, so a conversion that simply negates
         // it would overflow. The text adds 13 bytes: 34 + 13 = 47.
         read_error = INT32_MIN;
       },
       head() + std::vector<Line>{centred(150, read_failed + "[-2147483648]", 47)}},
      {"a read failure without a number",
       [&] {
         std::strcpy(list_path, "D:\\L.TXT");
         status = 2;
       },
       head() + std::vector<Line>{centred(150, read_failed, 34)}},
      {"a refused picture format",
       [&] {
         std::strcpy(list_path, "D:\\L.TXT");
         std::strcpy(aux_path, picture.c_str());
         status = 3;
       },
       head() + std::vector<Line>{centred(130, picture), centred(150, format_wrong, 22)}},
      {"out of memory, whatever aux_path holds",
       [&] {
         // A path is set to show that the memory message stands alone, with no file named.
         std::strcpy(aux_path, picture.c_str());
         status = 1;
       },
       head() + std::vector<Line>{{260, 110, "メモリ不足です。", 16}}},
      {"version 7",
       [] { version = 7; },
       head("0.7") + std::vector<Line>{centred(130, "VISTRELL.TXT"),
                                       centred(150, not_found, 26)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    EXPECT_EQ(paint(), c.lines);
    // The file is closed while script_file still refers to it; the reset comes after. The window
    // and version are then set again for the next case.
    if (script_file != nullptr) file_close(script_file);
    reset_program_state();
    main_window = window_;
    version = 12;
  }
}

TEST_F(Paint, TitleScreensCarryTheCreditLines) {
  std::strcpy(list_path, "D:\\L.TXT");
  open_script();
  title_shown = 1;
  const auto lines = paint();
  // Stops here on a wrong count, since the iterator ranges below need three head lines and three
  // credits.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(std::vector<Line>(lines.begin(), lines.begin() + 3), head());
  // Lengths are again in code page 932: the second line has 10 single-byte characters once its
  // spaces are counted with the digits and 13 double-byte ones, 10 - 2 + 2 * 14 = 36.
  const std::vector<Line> credits = {centred(130, "VISTRELL 2026"),
                                     centred(150, "640×240 ピクチャーショー プレーヤー", 36),
                                     centred(175, "(C) 2026 VISTRELL 開発チーム", 28)};
  EXPECT_EQ(std::vector<Line>(lines.begin() + 3, lines.end()), credits);
  EXPECT_EQ(trace().count(3), 0u); // no repaint asked for

  // With the memory short, the out-of-memory line follows the credits.
  status = 1;
  const auto with_memory_line = paint();
  ASSERT_EQ(with_memory_line.size(), 7u);
  // The x of 260 is a fixed place; centring 16 bytes would give 256.
  EXPECT_EQ(with_memory_line[6], (Line{260, 110, "メモリ不足です。", 16}));
}

TEST_F(Paint, TheStartUpTitleIsShownOnceAndAsksForTheNextPaint) {
  open_script();
  title_pending = 1;
  EXPECT_EQ(paint().size(), 6u);
  // The paint itself clears the flag. Together with the posted repaint, this is what makes the
  // title give way to the picture without further input.
  EXPECT_EQ(title_pending, 0);
  const auto posts = trace().calls(3);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].number(0), window_);
  EXPECT_EQ(posts[0].number(1), 15);
  // The next paint shows the picture: no text at all.
  EXPECT_TRUE(paint().empty());
}

TEST_F(Paint, TextScreenSetsAndRestoresTheAttributesAndEndsWithTheBattery) {
  paint();
  // Five texts are drawn: the three head lines, the missing list's name and the reason. The
  // battery's 69 comes after 40, so it takes its own context once the paint has ended.
  const std::vector<uint16_t> expected = {39, 72, 72, 75, 77, 73, 66, 75, 77, 74,
                                          96, 96, 96, 96, 96, 74, 77, 73, 40, 69};
  const auto services = trace().services();
  ASSERT_GE(services.size(), expected.size());
  // Only the first 20 services are compared in order; what lies between 69 and the closing 70
  // belongs to the indicator.
  EXPECT_EQ(std::vector<uint16_t>(services.begin(), services.begin() + 20), expected);
  EXPECT_EQ(services.back(), 70);

  const auto& r = trace().records();
  // The result of 39 is the context that the calls below must carry as their first argument.
  const int64_t c = r[0].result;
  auto args = [&](size_t i) {
    std::vector<int64_t> out;
    for (size_t a = 0; a < r[i].args.size(); ++a)
      out.push_back(r[i].number(a));
    return out;
  };
  EXPECT_EQ(args(1), (std::vector<int64_t>{c, 0x111}));
  // What the first 72 returned is handed straight back by the second, before any other attribute
  // is touched.
  EXPECT_EQ(args(2), (std::vector<int64_t>{c, r[1].result}));
  EXPECT_EQ(args(3), (std::vector<int64_t>{c, 1, 0, 0}));
  EXPECT_EQ(args(4), (std::vector<int64_t>{c, 0x700}));
  EXPECT_EQ(args(5), (std::vector<int64_t>{c, 0x700}));
  EXPECT_EQ(r[6].number(0), c);
  EXPECT_EQ(args(7), (std::vector<int64_t>{c, r[3].result, 0, 0}));
  EXPECT_EQ(args(8), (std::vector<int64_t>{c, 0x100}));
  EXPECT_EQ(args(9), (std::vector<int64_t>{c, 1}));
  // After the texts, 74, 77 and 73 are called again with the results of earlier calls, in the
  // reverse of the order in which those were made.
  EXPECT_EQ(args(15), (std::vector<int64_t>{c, r[9].result}));
  EXPECT_EQ(args(16), (std::vector<int64_t>{c, r[8].result})); // what the second 77 gave
  EXPECT_EQ(args(17), (std::vector<int64_t>{c, r[5].result}));
}

TEST_F(Paint, PictureIsCopiedAndTheBatteryFollowsOnlyWhenShown) {
  write_mgb("DATA/VISTRELL/A.MGB", 640, 240, 3);
  open_script();
  ASSERT_EQ(reserve_image_store(), 0);
  ASSERT_EQ(load_picture((list_dos + "A.MGB").c_str()), 0);
  // Clearing the screen makes the later 0xFF proof of a copy: level 3 sets both bits of each
  // pixel, four pixels to a byte.
  std::memset(machine_->screen(), 0, SCREEN_BYTES);

  paint();
  const std::vector<uint16_t> plain = {39, 72, 72, 40};
  EXPECT_EQ(trace().services(), plain);
  EXPECT_EQ(machine_->screen()[0], 0xFF);

  battery_shown = 1;
  paint();
  const auto services = trace().services();
  ASSERT_GE(services.size(), 5u);
  // The first four services are those of the plain paint, so the indicator starts at index 4,
  // after 40.
  EXPECT_EQ(services[4], 69);
  // TearDown does not release the store, so the test that reserved it does.
  release_image_store();
}

TEST_F(Paint, DuringAHandOverNothingIsDrawn) {
  // The hand-over outranks both the text screen and the battery flag, but the paint is still begun
  // and ended as a pair.
  busy = 1;
  battery_shown = 1;
  paint();
  const std::vector<uint16_t> only_begin_and_end = {39, 40};
  EXPECT_EQ(trace().services(), only_begin_and_end);
}

} // namespace
} // namespace frame_test
