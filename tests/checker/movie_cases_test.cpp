// The checker on one small movie per mistake: each fixture gives its
// finding at the line where the mistake is written, and the clean movies
// (and the built-in demo) give none.
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "checker_fixture.h"
#include "host/library/bitmap_library.h"

namespace checker_test {
namespace {

using vistrell::checker::Finding;

// Runs the movie checker on small movies written to temp drives and compares its findings with a
// table. cases() fills that table, mostly through script_case and menu_case, and each entry
// carries a setup function that writes its files into a fresh Movie. The parameterised test then
// runs the setup, calls check() and looks for the expected code, line and file end, and counts the
// problems. Separate tests below cover the order of findings and movies that must give none.
struct Case {
  std::string name;
  std::function<void(Movie&)> setup;
  std::string code;     // the finding expected
  std::string file_end; // the end of its file name
  int line;             // its line (0: the whole file)
  int problems = 1;     // how many problems in all (-1: not counted)
};

// A picture P.MGB, a wide W.MGB and a small S.MGB beside the script.
void pictures(Movie& m) {
  // The sizes matter to the cases: P is 640 x 240, W is twice as wide so that views can scroll and
  // be centred, and S is half of P each way so that it cannot cover what P covers.
  m.picture("P.MGB");
  m.picture("W.MGB", 1280, 240);
  m.picture("S.MGB", 320, 120);
}

// An uncompressed bottom-up 24-bit BMP whose pixel (x, y) is colour(x, y) as 0xRRGGBB.
template <typename Colour> std::string bmp24(int32_t width, int32_t height, Colour colour) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 3 needs 9 bytes and takes 12, while
  // 640 needs 1920 and takes no padding.
  const int32_t row = (width * 3 + 3) / 4 * 4;
  std::string b;
  // Writes the low bytes of v in little-endian order, as BMP fields need: put(54, 4) gives 36 00
  // 00 00 in hex.
  const auto put = [&b](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      b += static_cast<char>(v >> (8 * i));
  };
  b += "BM";
  // The file size is the 54 header bytes plus the padded rows; for 640 x 240 that is 54 + 1920 *
  // 240 = 460854.
  put(static_cast<uint32_t>(54 + row * height), 4);
  put(0, 4);
  put(54, 4);
  // The 40-byte info header starts here; a positive height is what declares the rows bottom-up.
  for (const uint32_t v : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
    put(v, 4);
  put(1, 2);
  put(24, 2);
  // Six zero fields end the info header; the first is the compression, where 0 means uncompressed.
  for (int i = 0; i < 6; ++i)
    put(0, 4);
  // The last picture row goes first, to agree with the positive height in the header.
  for (int32_t y = height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      // The file stores blue, green, red, so the lowest byte of 0xRRGGBB is written first.
      put(c & 0xFF, 1);
      put((c >> 8) & 0xFF, 1);
      put(c >> 16, 1);
    }
    put(0, row - width * 3);
  }
  return b;
}
Case script_case(std::string name, std::vector<std::string> lines, std::string code, int line,
                 int count = 1) {
  // The setup runs long after this function has returned, so the lambda holds its own copy of the
  // lines. The three pictures are there in each such case, so a name like NOPE.MGB is missing on
  // purpose.
  return {std::move(name),
          [lines](Movie& m) {
            pictures(m);
            m.script(lines);
          },
          std::move(code),
          "M.TXT",
          line,
          count};
}
// A menu on W.MGB with the hotspot file H.HOT and targets A.TXT, B.TXT.
Case menu_case(std::string name, std::string hot, std::string code, int line,
               std::string file_end = "H.HOT", std::function<void(Movie&)> more = nullptr) {
  // The problem count is left out and keeps its default of 1. The hotspot text is written byte for
  // byte, so the caller supplies the CR LF.
  return {std::move(name),
          [hot, more](Movie& m) {
            pictures(m);
            m.script({"W.MGB", "-k-", "-h H.HOT"});
            m.file("H.HOT", hot);
            m.lines("A.TXT", {"P.MGB"});
            m.lines("B.TXT", {"P.MGB xc"});
            // Runs last so that it can replace a file written above, as
            // hotspot_target_has_more_lines does with A.TXT.
            if (more) more(m);
          },
          std::move(code), std::move(file_end), line};
}

// Names become test names, so they must be unique and use only letters, digits and underscores.
// Lines count from 1, and an entry without a count expects exactly one problem.
std::vector<Case> cases() {
  const std::string utf8_name = "写真.MGB";
  std::vector<Case> c = {
      script_case("missing_picture", {"P.MGB", "-10", "NOPE.MGB", "-10"}, "picture-missing", 3),
      {"refused_picture",
       [](Movie& m) {
         m.file("R.BMP", "not a picture at all");
         m.script({"R.BMP", "-10"});
       },
       "picture-refused", "M.TXT", 1},
      {"broken_mgb",
       [](Movie& m) {
         // Keeps no more than the first 900 bytes of a 640 x 240 picture, so the file starts like
         // an MGB but breaks off. That separates picture-broken from picture-refused above, where
         // the bytes are no picture from the start.
         m.file("B.MGB", vistrell::test::one_level_mgb(640, 240, 1).substr(0, 900));
         m.script({"B.MGB", "-10"});
       },
       "picture-broken", "M.TXT", 1},
      {"store_cuts_wide_picture",
       [](Movie& m) {
         m.picture("WIDE.MGB", 5000, 8);
         m.script({"-c", "WIDE.MGB", "-10"});
       },
       "picture-cut", "M.TXT", 2},
      script_case("name_too_long", {std::string(70, 'N') + ".MGB", "-10"}, "name-too-long", 1),
      {"name_in_utf8",
       [utf8_name](Movie& m) {
         // The picture does exist under this name, so the finding is about how the script spells
         // it and not about a missing file.
         m.picture(utf8_name);
         m.script({utf8_name, "-10"});
       },
       "name-utf8", "M.TXT", 1},
      script_case("name_not_cp932", {"\xFF\xFF.MGB", "-10"}, "name-not-cp932", 1),
      script_case("blank_at_start", {" P.MGB", "-10"}, "blank-start", 1),
      {"blank_inside_name",
       [](Movie& m) {
         m.picture("MY PIC.MGB");
         m.script({"MY PIC.MGB", "-10"});
       },
       "name-has-blank", "M.TXT", 1},
      script_case("option_eats_digit", {"W.MGB x120", "-10"}, "option-misread", 1),
      script_case("option_number_does_not_read", {"P.MGB y=oops", "-10"}, "option-no-number", 1),
      script_case("option_unknown", {"P.MGB z=3", "-10"}, "option-unknown", 1),
      script_case("option_number_wraps", {"W.MGB x=65636", "-10"}, "number-wraps", 1),
      script_case("wait_clamped", {"P.MGB", "-700"}, "wait-clamped", 2),
      script_case("wait_negative", {"P.MGB", "--5"}, "wait-negative", 2),
      script_case("directive_unknown", {"P.MGB", "-w"}, "directive-unknown", 2),
      script_case("fill_level_out_of_range", {"-c7", "P.MGB", "-10"}, "directive-misread", 1),
      script_case("level_without_number", {"-p", "P.MGB", "-10"}, "directive-no-number", 1),
      script_case("tone_pair_with_blank", {"P.MGB", "-b 440 ,4", "-10"}, "tone-misread", 2),
      script_case("scroll_without_interval", {"W.MGB x:0", "-x:8,100", "-k"}, "scroll-refused", 2),
      script_case("scroll_count_zero", {"W.MGB x:0", "-x:8,0 1", "-k"}, "scroll-refused", 2, 2),
      script_case("scroll_without_pair", {"W.MGB x:0", "-x:8 1", "-k"}, "scroll-no-numbers", 2, 2),
      script_case("scroll_sign_eaten", {"W.MGB x:0", "-x-8,40 1", "-k"}, "option-misread", 2),
      script_case("scroll_interval_clamped", {"W.MGB x:0", "-x:4,10 700", "-k"}, "interval-clamped",
                  2),
      script_case("scroll_interval_negative", {"W.MGB x:0", "-x:4,10 -3", "-k"},
                  "interval-negative", 2),
      script_case("picture_without_time", {"P.MGB", "W.MGB", "-10"}, "picture-no-time", 1),
      script_case("line_too_long", {"P.MGB", "-10" + std::string(600, ' ')}, "line-too-long", 2,
                  -1),
      {"script_missing", [](Movie& m) { m.list({"D:\\DATA\\VISTRELL\\M\\GONE.TXT"}); },
       "script-missing", "VISTRELL.TXT", 1},
      {"list_path_without_drive",
       [](Movie& m) {
         pictures(m);
         m.script({"P.MGB", "-k"});
         // M.TXT exists in M\, yet the entry has no drive letter and must be reported as missing.
         m.list({"M\\M.TXT"});
       },
       "script-missing", "VISTRELL.TXT", 1},
      {"list_line_too_long",
       [](Movie& m) {
         pictures(m);
         m.script({"P.MGB", "-k"});
         m.list({"D:\\DATA\\VISTRELL\\M\\M.TXT",
                 "D:\\DATA\\VISTRELL\\M\\" + std::string(80, 'L') + ".TXT"});
       },
       "list-line-too-long", "VISTRELL.TXT", 2, -1},
      {"list_beyond_slot_40",
       [](Movie& m) {
         pictures(m);
         m.script({"P.MGB", "-k"});
         m.list(std::vector<std::string>(41, script_dos));
       },
       "list-beyond-40", "VISTRELL.TXT", 41},
      {"no_movie_list",
       [](Movie& m) { std::filesystem::remove(m.drive() / "DATA/VISTRELL/VISTRELL.TXT"); },
       "list-missing", "VISTRELL.TXT", 0},
      {"memory_folder_missing",
       [](Movie& m) {
         pictures(m);
         m.script({"P.MGB", "-k"});
         // The Movie constructor has already made this folder. std::filesystem::remove deletes a
         // directory only when it is empty.
         std::filesystem::remove(m.drive() / vistrell::test::software_folder);
       },
       "memory-folder", "D", 0},
      menu_case("hotspot_blank_before_comma", "320,120 A.TXT\r\n960 ,120 B.TXT\r\n",
                "hotspot-stops", 2),
      menu_case("hotspot_entry_repeated", "320,120 A.TXT\r\n960,120 B.TXT\r\n960,120 A.TXT\r\n",
                "hotspot-unreachable", 3),
      menu_case("hotspot_entry_shadowed", "640,100 A.TXT\r\n640,140 B.TXT\r\n",
                "hotspot-unreachable", 2),
      menu_case("hotspot_empty", "", "hotspot-empty", 3, "M.TXT"),
      menu_case("hotspot_target_missing", "320,120 A.TXT\r\n960,120 GONE.TXT\r\n",
                "hotspot-target-missing", 2),
      menu_case("hotspot_name_too_long",
                "320,120 A.TXT\r\n960,120 " + std::string(90, 'B') + ".TXT\r\n", "hotspot-stops",
                2),
      menu_case("hotspot_loop", "320,120 A.TXT\r\n960,120 L.TXT\r\n", "hotspot-loop", 1, "L.TXT",
                [](Movie& m) { m.lines("L.TXT", {"-h H.HOT"}); }),
      {"hotspot_chain_too_deep",
       [](Movie& m) {
         pictures(m);
         m.script({"W.MGB", "-k", "-h H0.HOT"});
         // Builds the chain M.TXT, H0, C0, H1, C1 and so on. The menu named in C7.TXT is H8, the
         // ninth in a row, and that is where the finding belongs. C8.TXT names H9.HOT, which is
         // never written; the single problem expected shows that the checker stops before reaching
         // it.
         for (int i = 0; i <= 8; ++i) {
           m.file("H" + std::to_string(i) + ".HOT", "320,120 C" + std::to_string(i) + ".TXT\r\n");
           m.lines("C" + std::to_string(i) + ".TXT", {"-h H" + std::to_string(i + 1) + ".HOT"});
         }
       },
       "hotspot-deep", "C7.TXT", 1},
      {"list_line_empty",
       [](Movie& m) {
         pictures(m);
         m.script({"P.MGB", "-k"});
         m.list({script_dos, "", script_dos});
       },
       "list-line-empty", "VISTRELL.TXT", 2},
      {"list_line_indented",
       [](Movie& m) {
         pictures(m);
         m.script({"P.MGB", "-k"});
         m.list({script_dos, " " + script_dos});
       },
       "blank-start", "VISTRELL.TXT", 2},
      script_case("small_picture_keeps_old_screen", {"P.MGB", "-10", "S.MGB xc yc", "-10"},
                  "picture-small", 3),
      script_case("small_picture_alone", {"S.MGB", "-k"}, "picture-small", 1),
      // None of the 1280 x 240 picture is on the screen; with wrap (x:) it is.
      script_case("view_past_the_right_edge", {"W.MGB x=1280", "-10"}, "picture-off-screen", 1),
      script_case("view_left_of_the_picture", {"W.MGB x=-640", "-10"}, "picture-off-screen", 1),
      script_case("view_below_the_picture", {"W.MGB y=240", "-10"}, "picture-off-screen", 1),
      script_case("view_off_before_a_pause", {"W.MGB x=-640", "-k", "-x:8,80 1"},
                  "picture-off-screen", 1),
      script_case("centring_after_span", {"W.MGB h=640 xc", "-10"}, "centre-uses-span", 1, 0),
      script_case("centring_down_after_span", {"W.MGB v=120 yc", "-10"}, "centre-uses-span", 1, 0),
      {"bmp_of_many_colours_in_bands",
       [](Movie& m) {
         // A grey ramp from 0 at x = 0 to 255 at x = 639; multiplying by 0x010101 copies the level
         // into all three channels. The many levels bring out the banding note, which is not a
         // problem, hence the count of 0.
         m.file("G.BMP", bmp24(640, 240, [](int32_t x, int32_t) {
                  return static_cast<uint32_t>(x * 255 / 639) * 0x010101u;
                }));
         m.script({"G.BMP", "-10"});
       },
       "picture-bands", "M.TXT", 1, 0},
      menu_case("hotspot_target_has_more_lines", "320,120 A.TXT\r\n960,120 B.TXT\r\n",
                "hotspot-target-lines", 3, "A.TXT",
                [](Movie& m) {
                  m.lines("A.TXT", {"P.MGB", "", "-10"});
                }),
      script_case("hotspot_without_name", {"W.MGB", "-k", "-h"}, "hotspot-no-name", 3),
      script_case("hotspot_file_missing", {"W.MGB", "-k", "-h NOPE.HOT"}, "hotspot-missing", 3),
  };
  return c;
}

class MovieCases : public ::testing::TestWithParam<Case> {};

TEST_P(MovieCases, FindsTheMistakeWhereItIsWritten) {
  const Case& c = GetParam();
  Movie movie;
  c.setup(movie);
  // The expected finding is searched for among all findings, but the count uses only the problems,
  // so a case may expect a note together with a count of 0.
  const auto all = movie.check();
  const auto found = problems(all);
  // Notes are matched too; only problems are counted.
  const auto match = std::find_if(all.begin(), all.end(), [&](const Finding& f) {
    return f.code == c.code && f.line == c.line && f.file.ends_with(c.file_end);
  });
  EXPECT_NE(match, all.end()) << "want " << c.code << " at " << c.file_end << ":" << c.line
                              << "; got\n"
                              << listing(all);
  // A count of -1 skips this check, for mistakes that bring further problems with them, such as an
  // overlong line.
  if (c.problems >= 0) {
    EXPECT_EQ(found.size(), static_cast<size_t>(c.problems)) << listing(all);
  }
  // EXPECT_NE does not end the test, so match can still be end() here and must not be dereferenced
  // then.
  if (match != all.end()) {
    EXPECT_TRUE(std::filesystem::path(match->file).is_absolute()) << match->file;
  }
}

INSTANTIATE_TEST_SUITE_P(Mistakes, MovieCases, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

// Findings come file by file in the order the movie reaches the files,
// and by line within each, whichever pass found them: the small picture
// of line 1 is found from the pictures' timeline, after the lines.
TEST(FindingOrder, FileByFileAndLineByLine) {
  Movie m;
  m.picture("S.MGB", 320, 120);
  m.script({"S.MGB", "-k", "GONE.MGB", "-h H.HOT", "-w"});
  m.file("H.HOT", "320,120 A.TXT\r\n");
  m.lines("A.TXT", {"GONE2.MGB"});
  const auto all = m.check();
  std::vector<std::pair<std::string, int>> order;
  // The temp folder differs between runs, so only the file name is compared. Notes are included,
  // so an unexpected note fails the test as well.
  for (const Finding& f : all)
    order.emplace_back(std::filesystem::path(f.file).filename().string(), f.line);
  const std::vector<std::pair<std::string, int>> want = {
      {"M.TXT", 1}, {"M.TXT", 3}, {"M.TXT", 5}, {"A.TXT", 1}};
  EXPECT_EQ(order, want) << listing(all);
}

TEST(CleanMovies, AMovieWithoutMistakesGivesNothing) {
  Movie m;
  pictures(m);
  // Several lines are the correct twin of a mistake in cases(). W.MGB x=-640 starts off the
  // picture, but the scroll that follows at once moves it 8 * 80 = 640 into view; with -k between
  // them it is a finding. Likewise xc stands before h=640 here, and S.MGB follows a -c line or
  // wraps with x:0 y:0.
  m.script({"-c0",
            "P.MGB",
            "-20",
            "W.MGB x:0 y=0",
            "-x:16,40 1",
            "-x=-8,20 1",
            "-b 440,4 660,4",
            "-c0",
            "W.MGB x=-640",
            "-x=8,80 1",
            "-k-",
            "-h H.HOT",
            "",
            "-",
            "- 25",
            "-c3",
            "S.MGB xc yc",
            "-10",
            "W.MGB xc h=640",
            "-10",
            "S.MGB x:0 y:0",
            "-10"});
  // Only two colours, black and white, so the banding note that the grey ramp brings does not
  // appear.
  m.file("F.BMP", bmp24(640, 240, [](int32_t x, int32_t) { return x < 320 ? 0xFFFFFFu : 0u; }));
  m.lines("F.TXT", {"F.BMP", "-k"});
  m.list({script_dos, "D:\\DATA\\VISTRELL\\M\\F.TXT"});
  m.file("H.HOT", "320,120 A.TXT\r\n960,120 B.TXT\r\n");
  // Both targets hold a single line, since further lines in a hotspot target are reported.
  m.lines("A.TXT", {"P.MGB"});
  m.lines("B.TXT", {"W.MGB xc"});
  const auto all = m.check();
  // Stricter than counting problems: notes must be absent too.
  EXPECT_TRUE(all.empty()) << listing(all);
}

TEST(CleanMovies, TheBuiltInDemoGivesNothing) {
  const auto demo = vistrell::host::builtin_library_folder() / "demo" / "A";
  ASSERT_TRUE(std::filesystem::is_directory(demo)) << demo;
  vistrell::checker::CheckRequest request;
  request.drives.emplace_back('A', demo);
  request.drives.emplace_back('D',
                              demo); // no list there; its memory folder is what the launcher makes
  std::string error;
  const auto all = vistrell::checker::check_movie(request, &error);
  // Stops here on failure, because the loop below dereferences the optional.
  ASSERT_TRUE(all.has_value()) << error;
  // Its tour shows banding and spans on purpose: notes only, besides the folder.
  for (const auto& f : problems(*all))
    EXPECT_EQ(f.code, "memory-folder") << vistrell::checker::format_text(f);
}

} // namespace
} // namespace checker_test
