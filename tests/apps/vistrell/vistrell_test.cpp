// vistrell end to end: headless runs on fixture drives, checked through the
// raw screen bytes, the trace and the memory file.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "device/services.h"
#include "host/tools/picture_encoders.h"
#include "tests/apps/run_tool.h"
#include "tests/apps/vistrell/run_fixture.h"

namespace vistrell::test {
namespace {

using host::MgbCoding;
namespace fs = std::filesystem;

// Path under a drive root, the second place searched on each drive after DATA\受信BOX. The fixtures
// put it on A:, which is searched only when the program starts from A:, as it does in these runs
// unless --program says otherwise.
const std::string list_file = "DATA/VISTRELL/VISTRELL.TXT";
const std::string not_found = "ファイルが見つかりません。";

// One level on all 640 by 240 pixels, so a picture that fills the screen can be recognised from a
// single pixel.
std::vector<uint8_t> solid(int level) {
  return host::encode_mgb(640, 240, MgbCoding::raw,
                          [level](int, int) { return static_cast<uint8_t>(level); });
}

// A level for every column, the same on every row, so that the position of
// the view can be read back from one screen row.
uint8_t column_level(int x) {
  // The product wraps at 32 bits, and its two lowest bits are just x mod 4, because the factor is
  // 1 mod 4. Folding the upper half down is what breaks that period; without it a view moved by 4
  // columns would look unmoved. Column 0 gives level 0, column 1 gives level 2.
  uint32_t h = static_cast<uint32_t>(x) * 2654435761u;
  h ^= h >> 16;
  return static_cast<uint8_t>(h & 3);
}
// Levels that change along both axes.
std::vector<uint8_t> grid(int width, int height = 480) {
  // The sum mod 4 makes a shift along either axis visible. Rows start at 5000 so that they draw on
  // other values than the columns, which stay below 1280 in these tests.
  return host::encode_mgb(width, height, MgbCoding::run_length, [](int x, int y) {
    return static_cast<uint8_t>((column_level(x) + column_level(y + 5000)) & 3);
  });
}
// Exactly one screen high, so one row is enough to find the horizontal position.
std::vector<uint8_t> columns(int width) {
  return host::encode_mgb(width, 240, MgbCoding::run_length,
                          [](int x, int) { return column_level(x); });
}
// The view's x: the offset o with screen column x showing picture column
// (o + x) mod width for the first `n` columns; -1 when none fits.
int view_offset(const std::vector<uint8_t>& screen, int width, int n = 640) {
  // Offsets are tried upwards and the smallest match wins, so the result is below width: from
  // width on, the modulo repeats offsets already tried. Pass a smaller n when the right part of
  // the screen lies past the picture's edge.
  for (int o = 0; o < width + 640; ++o) {
    bool all = true;
    for (int x = 0; x < n && all; ++x)
      all = level_at(screen, x, 100) == column_level((o + x) % width);
    if (all) return o;
  }
  return -1;
}

// A movie list on drive A: and scripts in A:\S.
void movie(Drives& d, const std::vector<std::string>& script,
           const std::vector<std::string>& list = {"A:\\S\\M.TXT"}) {
  // Line i of the list is slot i, so the default list puts the script in slot 0. Names inside the
  // script are taken relative to the script's own folder: NOPE.BMP becomes A:\S\NOPE.BMP.
  d.text('A', list_file, list);
  d.text('A', "S/M.TXT", script);
}

// Matches the whole string at row y and at any x. It searches everything drawn during the run, so
// text that was later painted over still counts.
bool has_text(const RunResult& r, int y, const std::string& text, uint64_t from_ms = 0) {
  return std::any_of(r.texts.begin(), r.texts.end(), [&](const TextOut& t) {
    return t.y == y && t.text == text && t.t_ms >= from_ms;
  });
}
bool any_text_at(const RunResult& r, int y) {
  return std::any_of(r.texts.begin(), r.texts.end(), [&](const TextOut& t) { return t.y == y; });
}

// One table row of the end-to-end suite: setup fills fresh drives, the program runs with the
// events and arguments, then check looks at the result. The same rows feed the screen hash table.
struct Scenario {
  // Serves as the test name, so it must be unique and hold only letters, digits and underscores.
  // It is also the key in the CSV table, where a comma would split it.
  std::string name;
  std::function<void(Drives&)> setup;
  std::vector<std::string> events;
  std::vector<std::string> args;
  // Time in seconds of the run to snapshot name; check finds the screen under that name in
  // RunResult::snapshots.
  std::map<std::string, std::string> snapshots;
  // Gets the drives as well, because the memory file has to be read after the run and before the
  // temp folder goes away.
  std::function<void(const RunResult&, const Drives&)> check;
  bool quiet = true; // nothing on standard error
};

// Builds the whole list anew on each call. The lambdas outlive this function, so they must capture
// its locals by value; a reference would dangle by the time a test runs.
std::vector<Scenario> scenarios() {
  std::vector<Scenario> s;
  // Two points near opposite corners stand for a solid screen. The size is asserted first so that
  // level_at never indexes a short or empty buffer; that assertion leaves only this lambda, and
  // the calling check goes on.
  const auto expect_level = [](const std::vector<uint8_t>& screen, int level) {
    ASSERT_EQ(screen.size(), 61440u);
    EXPECT_EQ(level_at(screen, 10, 10), level);
    EXPECT_EQ(level_at(screen, 600, 200), level);
  };

  s.push_back(
      {"no_movie_list",
       [](Drives& d) { d.memory(10, 0); },
       {},
       {"--until", "2"},
       {},
       [](const RunResult& r, const Drives& d) {
         // Started from drive A:, the last place searched is named.
         EXPECT_TRUE(has_text(r, 130, "A:\\DATA\\VISTRELL\\VISTRELL.TXT"));
         EXPECT_TRUE(has_text(r, 150, not_found));
         // The memory file is two CR LF lines: the program version, then the number of the last
         // slot.
         EXPECT_EQ(d.read_memory(), "10\r\n0\r\n"); // not written without a list
         // Standard error names every place and the folder of its drive.
         EXPECT_EQ(r.err,
                   "vistrell: no movie list found; looked for D:\\DATA\\受信BOX\\VISTRELL.TXT and "
                   "D:\\DATA\\VISTRELL\\VISTRELL.TXT in " +
                       d.drive('D').string() +
                       " (drive D:); and for A:\\DATA\\受信BOX\\VISTRELL.TXT and "
                       "A:\\DATA\\VISTRELL\\VISTRELL.TXT in " +
                       d.drive('A').string() + " (drive A:)\n");
       },
       false});
  s.push_back(
      {"no_movie_list_from_drive_d",
       [](Drives& d) { d.memory(10, 0); },
       {},
       {"--until", "2", "--program", "D:\\VISTR10.EXE"},
       {},
       [](const RunResult& r, const Drives& d) {
         // The text is compared whole, so this demands the bare file name, with no drive or folder
         // in front of it.
         EXPECT_TRUE(has_text(r, 130, "VISTRELL.TXT"));
         // Not started from A:: only drive D: is searched.
         EXPECT_EQ(r.err,
                   "vistrell: no movie list found; looked for D:\\DATA\\受信BOX\\VISTRELL.TXT and "
                   "D:\\DATA\\VISTRELL\\VISTRELL.TXT in " +
                       d.drive('D').string() + " (drive D:)\n");
       },
       false});
  s.push_back({"missing_picture",
               [](Drives& d) {
                 d.memory(10, 0);
                 movie(d, {"NOPE.BMP"});
               },
               {},
               {"--until", "2"},
               {},
               [](const RunResult& r, const Drives&) {
                 // A status screen uses fixed rows: 110 names the script that asked, 130 the file
                 // concerned, 150 the reason.
                 EXPECT_TRUE(has_text(r, 110, "A:\\S\\M.TXT"));
                 EXPECT_TRUE(has_text(r, 130, "A:\\S\\NOPE.BMP"));
                 EXPECT_TRUE(has_text(r, 150, not_found));
               }});
  s.push_back({"script_cannot_open",
               [](Drives& d) {
                 d.memory(10, 0);
                 d.text('A', list_file, {"A:\\S\\GONE.TXT"});
               },
               {},
               {"--until", "2"},
               {},
               [](const RunResult& r, const Drives&) {
                 EXPECT_TRUE(has_text(r, 130, "A:\\S\\GONE.TXT"));
                 // Here the script itself is the file that failed, so it moves to row 130 and row
                 // 110 stays empty.
                 EXPECT_FALSE(any_text_at(r, 110));
                 EXPECT_TRUE(has_text(r, 150, not_found));
               }});
  s.push_back({"mgb_read_failure",
               [](Drives& d) {
                 d.memory(10, 0);
                 // Cut inside the rows, beyond the first 64 KiB of the file.
                 auto bytes = host::encode_mgb(640, 720, MgbCoding::raw,
                                               [](int, int) { return uint8_t{2}; });
                 bytes.resize(90000);
                 d.file('A', "S/BAD.MGB", bytes);
                 movie(d, {"BAD.MGB"});
               },
               {},
               {"--until", "2"},
               {},
               [](const RunResult& r, const Drives&) {
                 // The number in brackets equals the length the file was cut to, so the two must
                 // change together.
                 EXPECT_TRUE(has_text(r, 150, "ファイルの読み込みに失敗しました。[90000]"));
               }});
  s.push_back({"out_of_memory",
               [](Drives& d) {
                 d.memory(10, 0);
                 // The picture is valid, which leaves the small --far-heap value as the reason for
                 // the failure.
                 d.file('A', "S/P.MGB", solid(2));
                 movie(d, {"P.MGB", "-k"});
               },
               {},
               {"--until", "2", "--far-heap", "1000"},
               {},
               [](const RunResult& r, const Drives&) {
                 // Written out because has_text ignores x, and this message is also checked for
                 // its column.
                 EXPECT_TRUE(std::any_of(r.texts.begin(), r.texts.end(), [](const TextOut& t) {
                   return t.x == 260 && t.y == 110 && t.text == "メモリ不足です。";
                 }));
               }});
  s.push_back({"title_after_new_version",
               [](Drives& d) {
                 // A stored version below 10 makes the title screen pending. It draws its text at
                 // row 175, gives way to the picture before 2 s, and the file is brought up to 10,
                 // so a further run would start without it.
                 d.memory(9, 0);
                 d.file('A', "S/P.MGB", solid(2));
                 movie(d, {"P.MGB", "-k"});
               },
               {},
               {"--until", "2"},
               {},
               [expect_level](const RunResult& r, const Drives& d) {
                 EXPECT_TRUE(any_text_at(r, 175));
                 expect_level(r.end_screen, 2);
                 EXPECT_EQ(d.read_memory(), "10\r\n0\r\n");
               }});
  s.push_back({"no_title_after_same_version",
               [](Drives& d) {
                 d.memory(10, 0);
                 d.file('A', "S/P.MGB", solid(2));
                 movie(d, {"P.MGB", "-k"});
               },
               {},
               {"--until", "2"},
               {},
               [expect_level](const RunResult& r, const Drives&) {
                 // Counterpart of title_after_new_version: apart from the stored version the
                 // set-up is the same, and not one text may be drawn.
                 EXPECT_TRUE(r.texts.empty());
                 expect_level(r.end_screen, 2);
               }});
  s.push_back({"title_key",
               [](Drives& d) {
                 // With version 10 stored no title is pending, so the text at row 175 can only
                 // come from the key. The first press shows the title and the second brings the
                 // picture back; the snapshot at 1.5 s falls between them.
                 d.memory(10, 0);
                 d.file('A', "S/P.MGB", solid(3));
                 movie(d, {"P.MGB", "-k"});
               },
               {"1 TITLE", "2 TITLE"},
               {"--until", "3"},
               {{"1.5", "title"}},
               [expect_level](const RunResult& r, const Drives&) {
                 EXPECT_TRUE(any_text_at(r, 175));
                 EXPECT_EQ(level_at(r.snapshots.at("title"), 10, 10),
                           0); // light panel of the title
                 expect_level(r.end_screen, 3);
               }});
  // Fills only the first and last of 31 slots. Slot 0 shows level 1 and slot 30 level 3, so the
  // level on screen tells which slot is playing. The argument is the slot written to the memory
  // file before the run.
  const auto slots = [](Drives& d, int remembered) {
    d.memory(10, remembered);
    // Empty lines must stay in the list, since a slot is found by its line position.
    std::vector<std::string> list(31, "");
    list[0] = "A:\\S\\ZERO.TXT";
    list[30] = "A:\\S\\THIRTY.TXT";
    d.text('A', list_file, list);
    d.text('A', "S/ZERO.TXT", {"ONE.MGB", "-k"});
    d.text('A', "S/THIRTY.TXT", {"THREE.MGB", "-k"});
    d.file('A', "S/ONE.MGB", solid(1));
    d.file('A', "S/THREE.MGB", solid(3));
  };
  s.push_back({"shift_ctrl_f1_is_slot_30",
               [slots](Drives& d) { slots(d, 0); },
               {"1 F1+SHIFT+CTRL"},
               {"--until", "2"},
               {},
               [expect_level](const RunResult& r, const Drives& d) {
                 // Level 3 exists only in slot 30, and the choice must also reach the memory file,
                 // which began with 0.
                 expect_level(r.end_screen, 3);
                 EXPECT_EQ(d.read_memory(), "10\r\n30\r\n");
               }});
  s.push_back({"empty_slot_falls_back_to_0",
               [slots](Drives& d) { slots(d, 30); },
               {"1 F5+CTRL"},
               {"--until", "2"},
               {{"0.5", "start"}},
               [expect_level](const RunResult& r, const Drives& d) {
                 expect_level(r.snapshots.at("start"), 3); // the remembered slot 30
                 // The key picks a slot between the two filled ones. The program goes to slot 0
                 // instead of staying on 30, and remembers 0, not the slot that was asked for.
                 expect_level(r.end_screen, 1);
                 EXPECT_EQ(d.read_memory(), "10\r\n0\r\n");
               }});
  // Each picture's level is its number, and each is followed by a -k pause, so the script moves on
  // only when a key ends the pause.
  const auto three_pictures = [](Drives& d) {
    d.memory(10, 0);
    for (int i = 1; i <= 3; ++i)
      d.file('A', "S/P" + std::to_string(i) + ".MGB", solid(i));
    movie(d, {"P1.MGB", "-k", "P2.MGB", "-k", "P3.MGB", "-k"});
  };
  // Snapshots fall half a second after each change. The path is 1 at the start, 2 after the first
  // PGDN, 3 after the second, and back to 2 after PGUP.
  s.push_back({"page_down_and_up",
               three_pictures,
               {"1 PGDN", "2 PGDN", "3 PGUP"},
               {"--until", "4"},
               {{"0.5", "first"}, {"1.5", "second"}, {"2.5", "third"}},
               [expect_level](const RunResult& r, const Drives&) {
                 expect_level(r.snapshots.at("first"), 1);
                 expect_level(r.snapshots.at("second"), 2);
                 expect_level(r.snapshots.at("third"), 3);
                 expect_level(r.end_screen, 2);
               }});
  s.push_back({"enter_resumes_pause",
               three_pictures,
               {"1 ENTER"},
               {"--until", "2"},
               {{"0.5", "first"}},
               [expect_level](const RunResult& r, const Drives&) {
                 expect_level(r.snapshots.at("first"), 1);
                 expect_level(r.end_screen, 2);
               }});

  // Arrow keys: the screen after the keys equals the screen of a script
  // that places the view there directly.
  struct Arrow {
    // A literal, so copying it into Scenario::name is all the lifetime care it needs.
    const char* name;
    int width;
    std::vector<std::string> script;
    // Key names without times; the loop below spaces them out.
    std::vector<std::string> keys;
    // Script played without keys, whose final screen the keyed run must match byte for byte.
    std::vector<std::string> reference;
  };
  // Cases written with x: wrap around the picture, the others stop at its edges. Three RIGHT steps
  // of 4 give 12. A 1280 wide picture stops at 1280 - 640 = 640. In the 650 wide one, LEFT from 0
  // gives 646, which is cut to 644, a multiple of 4. With v=41, 300 less a step of 40 is 260.
  const std::vector<Arrow> arrows = {
      {"arrow_right_steps_4",
       1280,
       {"PAT.MGB", "-k"},
       {"RIGHT", "RIGHT", "RIGHT"},
       {"PAT.MGB x=12", "-k"}},
      {"arrow_left_clamps_at_0", 1280, {"PAT.MGB", "-k"}, {"LEFT"}, {"PAT.MGB", "-k"}},
      {"arrow_shift_right_clamps_at_span",
       1280,
       {"PAT.MGB", "-k"},
       std::vector<std::string>(20, "RIGHT+SHIFT"),
       {"PAT.MGB x=640", "-k"}},
      {"arrow_left_wraps_and_cuts_to_4",
       650,
       {"PAT.MGB x:0", "-k-"},
       {"LEFT"},
       {"PAT.MGB x:644", "-k-"}},
      // Right wraps to 2 exactly (shown as 0: the copy works in whole bytes);
      // Left from 2 wraps to 648, from 0 it would give 644.
      {"arrow_right_wraps_exact",
       650,
       {"PAT.MGB x:648", "-k-"},
       {"RIGHT", "LEFT"},
       {"PAT.MGB x:648", "-k-"}},
      {"arrow_shift_up_span_40_steps_1_and_clamps",
       640,
       {"PAT.MGB y=5 v=40", "-k"},
       {"UP+SHIFT"},
       {"PAT.MGB y=220", "-k"}},
      {"arrow_shift_up_span_41_steps_40",
       640,
       {"PAT.MGB y=300 v=41", "-k"},
       {"UP+SHIFT"},
       {"PAT.MGB y=260", "-k"}},
  };
  for (const auto& a : arrows) {
    std::vector<std::string> events;
    for (std::size_t i = 0; i < a.keys.size(); ++i) {
      // One key every 100 ms from 1 s, so a single decimal is exact: key 12 comes at 2200 ms,
      // written 2.2. The longest case, 20 keys, ends at 2.9 s, well before the run stops at 5 s.
      const std::size_t ms = 1000 + 100 * i;
      events.push_back(std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " " +
                       a.keys[i]);
    }
    // Copies for the lambdas below, as the loop variable refers into a local vector that is gone
    // when they run.
    const int width = a.width;
    const auto script = a.script, reference = a.reference;
    // Shared by both runs, so that the script is the only difference between their drives.
    const auto setup = [width](Drives& d, const std::vector<std::string>& lines) {
      d.memory(10, 0);
      d.file('A', "S/PAT.MGB", grid(width));
      movie(d, lines);
    };
    s.push_back({a.name,
                 [setup, script](Drives& d) { setup(d, script); },
                 events,
                 {"--until", "5"},
                 {},
                 [setup, reference](const RunResult& r, const Drives&) {
                   // A second temp folder, so the reference run cannot disturb the drives of the
                   // run being checked.
                   Drives other;
                   setup(other, reference);
                   const auto expected = other.run({}, {"--until", "5"});
                   // Without this, two runs that both left no screen would compare as equal.
                   ASSERT_EQ(expected.end_screen.size(), 61440u);
                   // Compared inside EXPECT_TRUE so that a mismatch does not print two buffers of
                   // 61440 bytes.
                   EXPECT_TRUE(r.end_screen == expected.end_screen);
                 }});
  }
  s.push_back({"auto_scroll_passes_span_edge",
               [](Drives& d) {
                 d.memory(10, 0);
                 d.file('A', "S/PAT.MGB", columns(1280));
                 movie(d, {"PAT.MGB", "-x=8,100 1", "-k"});
               },
               {},
               {"--until", "15"},
               {{"5.05", "half"}},
               [](const RunResult& r, const Drives&) {
                 // Halfway: 50 steps of 8 columns make 400. Taking the snapshot at 5.05 s keeps it
                 // clear of a step at a round tenth of a second.
                 EXPECT_EQ(view_offset(r.snapshots.at("half"), 1280), 400);
                 // The scroll ends after 100 steps of 8, at 800, although an arrow key would stop
                 // at 640. From there only 1280 - 800 = 480 picture columns remain, so only that
                 // many screen columns are compared.
                 EXPECT_EQ(view_offset(r.end_screen, 1280, 480), 800); // beyond right_bound - 640
               }});
  s.push_back({"esc_and_home_hand_overs",
               [](Drives& d) {
                 d.memory(10, 0);
                 d.file('A', "S/P.MGB", solid(2));
                 movie(d, {"P.MGB", "-k"});
               },
               {"1 ESC", "2 BACK", "3 HOME", "4 BACK"},
               {"--until", "5"},
               {},
               [expect_level](const RunResult& r, const Drives&) {
                 std::vector<int> seen;
                 for (const auto& c : r.calls) {
                   const int n = c.service;
                   // The time window leaves out the calls of start-up and shut-down, and the list
                   // of numbers drops services that have no part in handing over.
                   if (c.t_ms >= 1000 && c.t_ms < 4900 &&
                       (n == 103 || n == 104 || n == 132 || n == 133 || n == 141 || n == 178)) {
                     seen.push_back(n);
                   }
                 }
                 const std::vector<int> expected = {133, 104, 178, 103, 178, 104,
                                                    132, 104, 178, 141, 178, 104};
                 // Compared as a sequence, so a missing, repeated or swapped call fails, not just
                 // an unknown one.
                 EXPECT_EQ(seen, expected);
                 expect_level(r.end_screen, 2);
               }});
  return s;
}

// GoogleTest finds this through the namespace of Scenario. Without it a failure would print the
// struct as raw bytes.
void PrintTo(const Scenario& sc, std::ostream* os) { *os << sc.name; }

class Vistrell : public ::testing::TestWithParam<Scenario> {};

// The checks common to all scenarios come first, so that a run that failed outright is reported
// with its standard error and sc.check is not reached.
TEST_P(Vistrell, Scenario) {
  const Scenario& sc = GetParam();
  Drives d;
  sc.setup(d);
  const RunResult r = d.run(sc.events, sc.args, sc.snapshots);
  ASSERT_EQ(r.status, 0) << r.err;
  if (sc.quiet) {
    EXPECT_EQ(r.err, "");
  }
  // Must hold before back() is called, which is undefined on an empty vector.
  ASSERT_FALSE(r.calls.empty());
  EXPECT_EQ(r.calls.back().service, SVC_switch_178); // shut-down ends with service 178
  sc.check(r, d);
}

// The prefix names this suite EndToEnd/Vistrell, which keeps it apart from the plain
// TEST(Vistrell, ...) cases below.
INSTANTIATE_TEST_SUITE_P(EndToEnd, Vistrell, ::testing::ValuesIn(scenarios()),
                         [](const auto& p) { return p.param.name; });

// The checked-in table of final screens, so that any change of output shows.
TEST(ScreenHashes, MatchTheTable) {
  // Lies in the source tree, so an update rewrites the checked-in table itself.
  const fs::path table = fs::path(VISTRELL_SOURCE_DIR) / "tests/apps/vistrell/screen_hashes.csv";
  std::map<std::string, std::string> now;
  // Runs every scenario again without its check; only the final screen counts here, and the hashes
  // are collected before it is decided whether to compare or to rewrite.
  for (const auto& sc : scenarios()) {
    Drives d;
    sc.setup(d);
    const auto r = d.run(sc.events, sc.args, sc.snapshots);
    std::ostringstream hex;
    // Padded to 16 digits so that a hash with leading zeros keeps the same form in the table.
    hex << std::hex << std::setw(16) << std::setfill('0') << fnv1a64(r.end_screen);
    now[sc.name] = hex.str();
  }
  // Only the exact value 1 rewrites the table. The test then reports itself as skipped, so that an
  // update is not mistaken for a passed comparison. The map writes the rows sorted by name, which
  // keeps differences small.
  if (const char* update = std::getenv("VISTRELL_UPDATE_HASHES");
      update && std::string(update) == "1") {
    std::ofstream out(table, std::ios::trunc);
    out << "scenario,fnv1a64\n";
    for (const auto& [name, hash] : now)
      out << name << ',' << hash << '\n';
    GTEST_SKIP() << "rewrote " << table;
  }
  std::ifstream in(table);
  ASSERT_TRUE(in) << "missing " << table << " (VISTRELL_UPDATE_HASHES=1 writes it)";
  std::map<std::string, std::string> kept;
  std::string line;
  // Drops the heading row.
  std::getline(in, line);
  while (std::getline(in, line)) {
    const auto comma = line.find(',');
    if (comma != std::string::npos) kept[line.substr(0, comma)] = line.substr(comma + 1);
  }
  // Comparing whole maps also catches a scenario that was added or removed without updating the
  // table.
  EXPECT_EQ(now, kept) << "screens changed; check them and rerun with VISTRELL_UPDATE_HASHES=1";
}

TEST(Vistrell, WindowThatCannotBeMadeGives255) {
  Drives d;
  d.memory(10, 0);
  d.file('A', "S/P.MGB", solid(2));
  movie(d, {"P.MGB", "-k"});
  const auto r = d.run({}, {"--until", "1", "--fail-window"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(d.read_memory(), "10\r\n0\r\n");
  // The trace holds the program's calls only: the refused window is the
  // program's own create (service 6), answered 0, after its class.
  ASSERT_FALSE(r.calls.empty());
  // Counted as well as inspected: the program must give up after one refused window and not try
  // again.
  size_t creates = 0;
  for (const auto& c : r.calls) {
    EXPECT_EQ(c.line.find("VSHTEST"), std::string::npos) << c.line;
    if (c.service == SVC_create_window) {
      ++creates;
      EXPECT_NE(c.line.find("\"result\":0"), std::string::npos) << c.line;
    }
  }
  EXPECT_EQ(creates, 1u);
}

TEST(Vistrell, BadInputGivesOneLineAndStatus2) {
  const fs::path bad_events =
      fs::temp_directory_path() / ("vistrell-bad-events-" + std::to_string(::getpid()));
  { std::ofstream(bad_events) << "1 ENTER\n2 JUMP\n"; }
  // Inputs that never end must be refused, not read or waited on.
  const fs::path fifo = fs::temp_directory_path() / ("vistrell-fifo-" + std::to_string(::getpid()));
  // mkfifo fails when the name exists, as it would after an aborted run that had the same process
  // id.
  fs::remove(fifo);
  // Opening a FIFO for reading blocks until a writer appears, and none ever does here, so a
  // program that simply opened it would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::vector<std::string>> cases = {
      {"--headless", "--events", "/dev/zero"},
      {"--headless", "--events", fifo.string()},
      {"--headless", "--keymap", fifo.string()},
      {"--keymap", "/dev/zero", "--headless"},
      {"--bogus"},
      {"--headless", "--drive", "A=/no/such/folder"},
      {"--headless", "--events", "/no/such/events"},
      {"--headless", "--events", bad_events.string()},
      {"--headless", "--battery", "9"},
      {"--headless", "--snapshot", "soon=x.bin"},
      {"--headless", "--until"},
      {"--headless", "--program", "D:\\\xF0\x9F\x98\x80.EXE"},
  };
  for (const auto& args : cases) {
    const auto r = run_raw(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_TRUE(r.err.starts_with("vistrell: ")) << r.err;
    // Together with the prefix check this means exactly one complete line, with no usage text
    // after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // Run once more to check the position, given as file name, colon and line number.
  const auto r = run_raw({"--headless", "--events", bad_events.string()});
  EXPECT_NE(r.err.find("events " + bad_events.string() + ":2: "), std::string::npos) << r.err;
  fs::remove(bad_events);
  fs::remove(fifo);
}

// A snapshot that cannot be written whole (past a file-size limit, as on a
// full disk) leaves no file, and says so.
TEST(Vistrell, FailedSnapshotLeavesNoFile) {
  Drives d;
  d.memory(10, 0);
  // A bare wait needs no picture file and keeps the program running until --until ends it.
  movie(d, {"-600"});
  const fs::path out = d.root() / "late.bin";
  RunResult r;
  {
    // The program started inside this block inherits the limit, which is lifted again when the
    // block ends. A screen is larger than the 16384 bytes allowed, so the write fails partway.
    const tool_test::FileSizeLimit limit(16 * 1024); // a screen is 61440 bytes
    r = run_raw({"--headless", "--drive", "A=" + d.drive('A').string(), "--drive",
                 "D=" + d.drive('D').string(), "--until", "1", "--snapshot",
                 "end=" + out.string()});
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_NE(r.err.find("vistrell: " + out.string() + ": "), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // A partial file under a dotted temporary name counts as left behind too.
  for (const auto& name : tool_test::names_in(d.root()))
    EXPECT_FALSE(name.starts_with(".late.bin")) << name;
}

// A script sounding half-hour tones without a pause: two seconds of it are
// far more sound than a WAV file (or memory) holds. One line, status 1, no file.
TEST(Vistrell, TonesTooLongForAWavFileAreRefused) {
  Drives d;
  d.memory(10, 0);
  movie(d, {"-b 440,32767"});
  const fs::path wav = d.root() / "tones.wav";
  // The run itself goes to its end; what fails is the WAV file, hence status 1 and not the 2 of
  // bad arguments.
  const auto r = d.run({}, {"--until", "2", "--wav", wav.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("vistrell: " + wav.string() + ": the tones last longer"), std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(fs::exists(wav));
}

// An --until beyond the hour a headless run is otherwise held to lifts that
// limit: the snapshot at 4000 s is taken.
TEST(Vistrell, UntilBeyondTheRunLimitIsKept) {
  Drives d;
  d.memory(10, 0);
  d.file('A', "S/P.MGB", solid(2));
  movie(d, {"P.MGB", "-600"});
  // An hour is 3600 s, so the snapshot at 4000 s lies past the usual limit and before the end at
  // 4100 s.
  const auto r = d.run({}, {"--until", "4100"}, {{"4000", "late"}});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.snapshots.at("late").size(), 61440u);
  EXPECT_EQ(level_at(r.snapshots.at("late"), 10, 10), 2);
}

// Outputs the run could not make are named, one line each, and the status
// says so: a snapshot after the end of the run, a trace on a full device.
TEST(Vistrell, SnapshotsNotTakenAndAFailedTraceAreReported) {
  Drives d;
  d.memory(10, 0);
  movie(d, {"-600"});
  const fs::path late = d.root() / "late.bin";
  // Three outputs with different fates: 5 s is after the end at 2 s, 1.5 s is before it, and each
  // write to /dev/full fails for lack of space.
  const auto r =
      run_raw({"--headless", "--drive", "A=" + d.drive('A').string(), "--drive",
               "D=" + d.drive('D').string(), "--until", "2", "--snapshot", "5=" + late.string(),
               "--snapshot", "1.5=" + (d.root() / "early.bin").string(), "--trace", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vistrell: snapshot at 5 s (" + late.string() +
                       ") was not taken: the run ended at 2.001 s\n"
                       "vistrell: --trace: cannot write /dev/full\n");
  EXPECT_FALSE(fs::exists(late));
  // One failed output must not cost the others.
  EXPECT_TRUE(fs::exists(d.root() / "early.bin"));
}

// SIGTERM and SIGHUP close a headless run the way the window's close does:
// the program shuts down, writing its memory file, and the end snapshot is
// taken. The run would otherwise last for days of virtual time.
TEST(Vistrell, TermAndHangUpCloseAHeadlessRun) {
  // Each signal gets its own drives, so the memory file starts at version 9 both times.
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    Drives d;
    d.memory(9, 0); // an older version: the program writes 10 when it ends
    d.file('A', "S/P.MGB", solid(2));
    movie(d, {"P.MGB", "-k"});
    const fs::path trace = d.root() / "trace.json";
    const fs::path end = d.root() / "end.bin";
    const std::vector<std::string> args = {VISTRELL_BINARY_DIR "/apps/vistrell",
                                           "--headless",
                                           "--drive",
                                           "A=" + d.drive('A').string(),
                                           "--drive",
                                           "D=" + d.drive('D').string(),
                                           "--until",
                                           "100000000",
                                           "--trace",
                                           trace.string(),
                                           "--snapshot",
                                           "end=" + end.string()};
    // The pointers refer into the strings of args, which must therefore stay alive and unchanged
    // until execv. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit leaves without running the exit handlers and buffers copied from the test process.
    // Status 127 would then fail the exit status check below.
    if (child == 0) {
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    // The handlers are in place before the program makes its first call.
    std::error_code ec;
    // On a missing file file_size returns the largest value, which is above 0, so the error code
    // has to be tested as well, and after the call that sets it.
    const auto started = [&] { return fs::file_size(trace, ec) > 0 && !ec; };
    // At most 2000 waits of 5 ms, about 10 s, for the first traced call.
    for (int i = 0; i < 2000 && !started(); ++i)
      ::usleep(5000);
    ::kill(child, signal);
    int raw = 0;
    pid_t done = 0;
    // WNOHANG gives 0 while the child still runs, its id once it has ended and -1 on an error; the
    // last two both end the loop.
    for (int i = 0; i < 2000 && (done = ::waitpid(child, &raw, WNOHANG)) == 0; ++i)
      ::usleep(5000);
    // Kill and reap the child before failing, or it would go on running after the test.
    if (done == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &raw, 0);
      FAIL() << "the run did not end after the signal";
    }
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    // Changing 9 to 10 proves that the normal shut-down ran, not just that the process ended.
    EXPECT_EQ(d.read_memory(), "10\r\n0\r\n");
    EXPECT_EQ(fs::file_size(end, ec), 61440u);
  }
}

// A hotspot line that ends without a picture (an empty hotspot file, or a
// chosen file whose first line is a wait, a tone or a fill) leaves no name
// behind: the next repaint (an arrow key) shows the picture, not a status
// screen naming a file that was read.
TEST(Vistrell, HotspotWithoutAPictureLeavesNoStatusScreen) {
  struct Case {
    const char* name;
    std::vector<std::string> spots;  // the hotspot file
    std::vector<std::string> chosen; // the file its entry names
  };
  // An empty hotspot file chooses nothing; in the other three the single entry leads to C.TXT,
  // whose first line is something other than a picture.
  const Case cases[] = {
      {"empty hotspot file", {}, {}},
      {"chosen file starts with a wait", {"320,120 C.TXT"}, {"-5", "P.MGB"}},
      {"chosen file starts with a tone", {"320,120 C.TXT"}, {"-b 440,1"}},
      {"chosen file starts with a fill", {"320,120 C.TXT"}, {"-c 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drives d;
    d.memory(10, 0);
    // Wider than the screen, so that RIGHT has room to move the view and causes a repaint. On a
    // 640 wide picture the view could not move.
    d.file('A', "S/P.MGB",
           host::encode_mgb(1280, 240, MgbCoding::raw, [](int, int) { return uint8_t{2}; }));
    d.text('A', "S/H.TXT", c.spots);
    d.text('A', "S/C.TXT", c.chosen);
    // The picture is already showing when the hotspot line is read, and the pause after it lets
    // the arrow key at 1 s arrive.
    movie(d, {"P.MGB", "-h H.TXT", "-k"});
    const auto r = d.run({"1 RIGHT"}, {"--until", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The message is evaluated only on failure, when texts is not empty, so front() is valid
    // there.
    EXPECT_TRUE(r.texts.empty()) << r.texts.front().text;
    ASSERT_EQ(r.end_screen.size(), 61440u);
    EXPECT_EQ(level_at(r.end_screen, 10, 10), 2);
  }
}

TEST(Vistrell, ADriveDWithoutTheMemoryFolderIsNotedOnceWithTheCommandThatMakesIt) {
  Drives with_folder; // D: has its memory folder
  movie(with_folder, {"-600"});
  EXPECT_EQ(with_folder.run({}, {"--until", "0.5"}).err, "");

  // The space and the apostrophe are there to test the shell quoting of the suggested command.
  const fs::path bare = with_folder.root() / "it's bare";
  fs::create_directories(bare / "DATA" / "VISTRELL");
  // Drive D: is the only one mapped in this run, so the list has to be on it.
  std::ofstream(bare / "DATA" / "VISTRELL" / "VISTRELL.TXT") << "D:\\M.TXT\r\n";
  const std::vector<std::string> args = {"--headless", "--drive", "D=" + bare.string(), "--until",
                                         "0.5"};
  auto r = run_raw(args);
  EXPECT_EQ(r.status, 0);
  // Inside single quotes an apostrophe is written by closing the quote, adding an escaped one and
  // opening again: it's becomes it'\''s.
  const std::string command =
      "mkdir -p '" + with_folder.root().string() + "/it'\\''s bare/登録ｿﾌﾄ'";
  EXPECT_EQ(r.err,
            "vistrell: note: drive D: has no folder 登録ｿﾌﾄ, so the last movie is not remembered; "
            "make it with: " +
                command + " (or run with --remember)\n");
  // The command as pasted into a shell makes the folder.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::is_directory(bare / "登録ｿﾌﾄ"));
  // The same arguments again: once the folder exists, the note is gone.
  EXPECT_EQ(run_raw(args).err, "");
}

TEST(Vistrell, RememberMakesTheMemoryFolderOnDriveD) {
  Drives d;
  movie(d, {"-k"});
  // Drives creates the memory folder itself, so D: is emptied and made again without it.
  fs::remove_all(d.drive('D'));
  fs::create_directories(d.drive('D'));
  const auto r = run_raw({"--headless", "--remember", "--drive", "A=" + d.drive('A').string(),
                          "--drive", "D=" + d.drive('D').string(), "--until", "0.5"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::exists(d.drive('D') / "登録ｿﾌﾄ" / "VISTRELL.TMP"));

  // With no D: there is nowhere to make the folder, so the option is refused as a bad argument
  // with status 2.
  const auto without_d =
      run_raw({"--headless", "--remember", "--drive", "A=" + d.drive('A').string()});
  EXPECT_EQ(without_d.status, 2);
  EXPECT_EQ(without_d.err,
            "vistrell: --remember: no drive D: is mapped (map one with --drive D=DIR)\n");
}

// What a user sees on a terminal without a display: one line that says so
// in plain words, then the contact sheet's path; nothing from the
// libraries underneath.
TEST(Vistrell, WithoutADisplayOneLineComesBeforeTheContactSheet) {
  Drives state;
  const auto sheet = state.root() / "sheet.png";
  const auto out = state.root() / "terminal.txt";
  // An empty runtime folder, because a Wayland socket could otherwise be found there even with
  // WAYLAND_DISPLAY unset.
  fs::create_directories(state.root() / "run");
  // Goes through a shell to unset variables and to collect both output streams in one file, in the
  // order a terminal would show them. All settings and state are led into the temp folder.
  const std::string command =
      "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR='" +
      (state.root() / "run").string() + "' XDG_STATE_HOME='" + state.root().string() +
      "' XDG_CONFIG_HOME='" + state.root().string() + "' '" +
      VISTRELL_BINARY_DIR "/apps/vistrell' --contact-sheet '" + sheet.string() + "' --until 4 >'" +
      out.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  const std::string terminal((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
#ifdef VISTRELL_HAVE_WINDOW
  const std::string why = "no display found";
#else
  const std::string why = "no display found (this build has no window)";
#endif
  // The whole output is compared, so one stray line from a library fails the test.
  EXPECT_EQ(terminal, "vistrell: " + why + "; playing headless, contact sheet at " +
                          sheet.string() + "\ncontact sheet: " + sheet.string() + "\n");
  EXPECT_TRUE(fs::exists(sheet));
  EXPECT_FALSE(
      fs::exists(state.root() / "vistrell" / "settings")); // no window, nothing to remember
}

TEST(Vistrell, HelpGoesToStandardOutput) {
  // Asking for help is not an error, unlike the bad arguments above that give status 2.
  const auto r = run_raw({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(Demo, RunsSixtySecondsWithoutStatusScreenAndWritesContactSheet) {
  Drives state; // only its folder: the demo's drive D: goes under it
  const auto trace = state.root() / "demo.json";
  const auto sheet = state.root() / "sheet.png";
  // No --drive is given, which is what starts the demo. XDG_STATE_HOME decides where its drive D:
  // is made.
  const auto r = run_raw(
      {"--headless", "--until", "60", "--trace", trace.string(), "--contact-sheet", sheet.string()},
      {{"XDG_STATE_HOME", state.root().string()}});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(trace);
  std::string line;
  int texts = 0;
  while (std::getline(in, line)) {
    // The trace is one JSON object per line, and service 96 marks the lines that draw text.
    if (line.find("\"service\":96") == std::string::npos) continue;
    ++texts;
    // These three fragments occur in the status messages checked in the scenarios: file not found,
    // read failure and out of memory.
    EXPECT_EQ(line.find("見つかりません"), std::string::npos) << line;
    EXPECT_EQ(line.find("失敗"), std::string::npos) << line;
    EXPECT_EQ(line.find("メモリ不足"), std::string::npos) << line;
  }
  EXPECT_GT(texts, 0); // the title screen of a first run
  std::ifstream png(sheet, std::ios::binary);
  // Zeroed first, so that a file too short to fill it fails the comparison. In a PNG signature the
  // letters follow one leading byte.
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  // The demo also ends by writing its memory file, on the drive D: it made under the state folder.
  EXPECT_TRUE(fs::exists(state.root() / "vistrell/D/登録ｿﾌﾄ/VISTRELL.TMP"));
}

} // namespace
} // namespace vistrell::test
