// Finding the movie list from the program's path, reading slots, and the
// memory file that keeps the version and the slot.
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "device/platform.h"
#include "player/movie_list.h"
#include "player/script.h"
#include "player_fixture.h"
#include "state/state.h"

namespace {

namespace fs = std::filesystem;
using player_test::inbox_dos;
using player_test::inbox_folder;
using player_test::software_dos;
using player_test::software_folder;

// Drives open_movie_list with invented program paths against list, script and memory files laid
// out on the temporary drives, then checks the global state it leaves behind. The path gives
// version and edition, these lead to a list, the memory file picks a slot in it, and the slot's
// line becomes script_path. write_memory_file goes the other way and saves version and slot_index.
// Fixture files must therefore be in place before start is called. Globals and drive contents
// carry over between the cases of one test, so the loops clear or preset what matters.
class MovieListTest : public player_test::PlayerTest {
protected:
  void start(std::string program) {
    // argv[0] must point at writable characters, so the path is copied into a member; it stays
    // valid after start returns, until the next start replaces it.
    program_ = std::move(program);
    char* argv[] = {program_.data(), nullptr};
    open_movie_list(argv);
  }
  // Memory files live in the registered-software folder on D:, whatever drive the program path
  // names. The folder is made along with the file.
  void memory(const std::string& name, const std::string& bytes) {
    write('d', software_folder + "/" + name, bytes);
  }
  std::string program_;
};

TEST_F(MovieListTest, ProgramPathGivesVersionAndEdition) {
  // Digits count wherever they stand before the first dot, even in a folder name: V1.2 gives 1,
  // and .5 gives 0. The value is kept in 16 bits, so 99999 becomes 99999 - 131072 = -31073. The
  // edition needs the full ZEMRA in either letter case; ZEMR is not enough.
  struct Case {
    const char* program;
    int16_t version;
    int16_t alt;
  } cases[] = {
      {"A:\\VISTR07.EXE", 7, 0},
      {"D:\\TOOLS\\VISTR12.EXE", 12, 0},
      {"D:\\VISTRELL.EXE", 0, 0},
      {"D:\\ZEMRAPLAY.EXE", 0, 1},
      {"d:zemra2.exe", 2, 1},
      {"D:\\ZEMR.EXE", 0, 0},
      {"D:\\V1.2\\VIST", 1, 0},
      {"99999.EXE", -31073, 0},
      {".5", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    start(c.program);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(alt_edition, c.alt);
  }
  // An argument list with no program name at all gives the same result as an empty path.
  char* none[] = {nullptr};
  open_movie_list(none);
  EXPECT_EQ(version, 0);
  EXPECT_EQ(alt_edition, 0);
}

TEST_F(MovieListTest, SearchesTheFourPlacesInOrder) {
  const std::string inbox = "DATA/" + inbox_folder + "/VISTRELL.TXT";
  const std::string own = "DATA/VISTRELL/VISTRELL.TXT";
  const std::string inbox_path = "D:\\DATA\\" + inbox_dos + "\\VISTRELL.TXT";
  // A program on D: looks in the inbox folder first and then in its own folder; a list that is
  // only on A: is not found. A program on A: does the same on A:, and a small drive letter comes
  // out as a capital. When nothing is found, aux_path gets the bare list name for the D: program
  // but the full path for the A: one.
  struct Case {
    const char* program;
    std::vector<std::pair<char, std::string>> lists;
    std::string list_path;
    std::string aux;
  } cases[] = {
      {"D:\\VISTRELL.EXE", {{'d', inbox}, {'d', own}}, inbox_path, ""},
      {"D:\\VISTRELL.EXE", {{'d', own}}, "D:\\DATA\\VISTRELL\\VISTRELL.TXT", ""},
      {"D:\\VISTRELL.EXE", {{'a', own}}, "", "VISTRELL.TXT"},
      {"A:\\VISTR07.EXE", {{'a', inbox}, {'a', own}}, "A" + inbox_path.substr(1), ""},
      {"a:\\VISTR07.EXE", {{'a', own}}, "A:\\DATA\\VISTRELL\\VISTRELL.TXT", ""},
      {"A:\\VISTR07.EXE", {}, "", "A:\\DATA\\VISTRELL\\VISTRELL.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " -> " + c.list_path);
    // Both trees go before each case, otherwise a list left by an earlier row would satisfy a row
    // that expects none.
    fs::remove_all(root_ / "a" / "DATA");
    fs::remove_all(root_ / "d" / "DATA");
    // The listed script has to exist: a missing one would put its own path in aux_path and spoil
    // the check for an empty one.
    write_lines('d', "M/SHOW.TXT", {"P.MGB"});
    for (const auto& [drive, where] : c.lists)
      write_lines(drive, where, {"D:\\M\\SHOW.TXT"});
    start(c.program);
    EXPECT_EQ(std::string(list_path), c.list_path);
    // Without a list the script path must be empty too. The third row checks this right after two
    // rows that filled it.
    if (c.list_path.empty()) {
      EXPECT_EQ(std::string(aux_path), c.aux);
      EXPECT_STREQ(script_path, "");
    } else {
      EXPECT_STREQ(aux_path, "");
      EXPECT_STREQ(script_path, "D:\\M\\SHOW.TXT");
      // Index of the last separator in D:\M\SHOW.TXT, counted from 0.
      EXPECT_EQ(script_dir_end, 4);
    }
    EXPECT_EQ(machine_->platform().files().open_files(), 0u);
  }
}

// The memory file holds the version and then the slot, separated by any whitespace. The title is
// pending when the remembered version is unreadable or differs from the program's: "5 1" under
// version 0 gives slot 1 with the title, while "12" under version 12 gives slot 0 without it. A
// slot that is negative, past the end or on an empty line falls back to 0 and leaves the title
// decision alone.
TEST_F(MovieListTest, MemoryFileDecidesSlotAndTitle) {
  write_lines('d', "DATA/VISTRELL/VISTRELL.TXT",
              {"D:\\M\\S0.TXT", "D:\\M\\S1.TXT", "", "D:\\M\\S3.TXT"});
  for (const char* s : {"M/S0.TXT", "M/S1.TXT", "M/S3.TXT"})
    write_lines('d', s, {"-k"});
  struct Case {
    const char* program;
    const char* memory; // nullptr: no memory file
    int16_t slot;
    int16_t title;
    const char* script;
  } cases[] = {
      {"D:\\VISTRELL.EXE", nullptr, 0, 1, "D:\\M\\S0.TXT"},
      {"D:\\VISTRELL.EXE", "0\r\n3\r\n", 3, 0, "D:\\M\\S3.TXT"},
      {"D:\\VISTRELL.EXE", "5 1", 1, 1, "D:\\M\\S1.TXT"},
      {"D:\\VISTR12.EXE", "12", 0, 0, "D:\\M\\S0.TXT"},
      {"D:\\VISTR12.EXE", "12\n\n  1\n", 1, 0, "D:\\M\\S1.TXT"},
      {"D:\\VISTRELL.EXE", "0\r\n7\r\n", 0, 0, "D:\\M\\S0.TXT"}, // beyond the list
      {"D:\\VISTRELL.EXE", "0\r\n2\r\n", 0, 0, "D:\\M\\S0.TXT"}, // an empty entry
      {"D:\\VISTRELL.EXE", "0\r\n-4\r\n", 0, 0, "D:\\M\\S0.TXT"},
      {"D:\\VISTRELL.EXE", "x 3", 0, 1, "D:\\M\\S0.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.memory ? c.memory : "(none)");
    // Removing the whole folder makes the row without a memory file a real one and keeps earlier
    // contents out of later rows.
    fs::remove_all(root_ / "d" / software_folder);
    if (c.memory) memory("VISTRELL.TMP", c.memory);
    start(c.program);
    EXPECT_EQ(slot_index, c.slot);
    EXPECT_EQ(title_pending, c.title);
    EXPECT_STREQ(script_path, c.script);
    EXPECT_STREQ(aux_path, "");
  }
}

TEST_F(MovieListTest, RememberedSlotWhoseScriptIsMissingStays) {
  // GONE.TXT is never written. An empty entry would send the slot back to 0, but an entry with
  // text keeps its slot even though its script cannot be opened.
  write_lines('d', "DATA/VISTRELL/VISTRELL.TXT", {"D:\\M\\S0.TXT", "D:\\M\\GONE.TXT"});
  write_lines('d', "M/S0.TXT", {"-k"});
  memory("VISTRELL.TMP", "0\r\n1\r\n");
  start("D:\\VISTRELL.EXE");
  EXPECT_EQ(slot_index, 1); // the entry is there, only its script is not
  EXPECT_STREQ(script_path, "D:\\M\\GONE.TXT");
  EXPECT_STREQ(aux_path, "D:\\M\\GONE.TXT");
  // The folder index stays 0 for a script that was not found, although its path has separators.
  EXPECT_EQ(script_dir_end, 0);
}

TEST_F(MovieListTest, ZemraEditionTakesItsFixedList) {
  // Each edition has its own memory file. The 9 in ZEMRA.TMP differs from the program's version 0,
  // which in the other edition would make the title pending; here it must not.
  memory("VISTRELL.TMP", "0\r\n1\r\n");
  memory("ZEMRA.TMP", "9\r\n1\r\n");
  write_lines('a', "DATA/VISTRELL/ZEMRA.TXT", {"A:\\Z0.TXT", "A:\\Z\\Z1.TXT"});
  write_lines('a', "Z/Z1.TXT", {"-k"});
  start("D:\\ZEMRAPLAY.EXE");
  EXPECT_EQ(alt_edition, 1);
  EXPECT_STREQ(list_path, "A:\\DATA\\VISTRELL\\ZEMRA.TXT");
  EXPECT_EQ(title_pending, 0);
  EXPECT_EQ(slot_index, 1);
  EXPECT_STREQ(script_path, "A:\\Z\\Z1.TXT");
  EXPECT_EQ(script_dir_end, 4);

  write_memory_file();
  // The 9 has given way to the program's version 0, so this is the file that was rewritten, and
  // the slot is kept.
  EXPECT_EQ(read('d', software_folder + "/ZEMRA.TMP"), "0\r\n1\r\n");
  EXPECT_EQ(read('d', software_folder + "/VISTRELL.TMP"), "0\r\n1\r\n");

  // The fixed list is taken without looking: when it is missing, no script.
  fs::remove_all(root_ / "a" / "DATA");
  start("D:\\zemra.exe");
  EXPECT_STREQ(list_path, "A:\\DATA\\VISTRELL\\ZEMRA.TXT");
  EXPECT_STREQ(script_path, "");
  // ZEMRA.TMP still remembers slot 1, but with no list to read the slot falls back to 0.
  EXPECT_EQ(slot_index, 0);
}

TEST_F(MovieListTest, ReadsListEntries) {
  // A path holds at most 81 bytes, so this line is read in two pieces, 81 and 9 bytes long. Each
  // piece counts as an entry, which is why the sixth line of the file answers to slot 6 and not 5.
  const std::string long_line(90, 'Q');
  write_lines('d', "DATA/VISTRELL/VISTRELL.TXT",
              {"D:\\M\\S0.TXT", "D:\\M\\MISSING.TXT", "", "D:S3.TXT ", long_line, "D:\\M\\S0.TXT"});
  write_lines('d', "M/S0.TXT", {"-k"});
  write_lines('d', "S3.TXT", {"-k"}); // a trailing blank is no part of a DOS name
  start("D:\\VISTRELL.EXE");
  struct Case {
    int16_t slot;
    std::string script;
    std::string aux;
    int16_t dir_end;
  } cases[] = {
      {0, "D:\\M\\S0.TXT", "", 4},
      {1, "D:\\M\\MISSING.TXT", "D:\\M\\MISSING.TXT", 0},
      {2, "", "", 0},
      {3, "D:S3.TXT ", "", 1}, // blanks are part of the path
      {4, long_line.substr(0, 81), long_line.substr(0, 81), 0},
      {5, long_line.substr(81), long_line.substr(81), 0}, // the rest of the long line
      {6, "D:\\M\\S0.TXT", "", 4},                        // entries moved down by one
      {7, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    // 33 is none of the expected results, so a read that forgot to set the index would show up,
    // even for empty entries and slots past the end.
    script_dir_end = 33;
    read_list_entry(c.slot);
    EXPECT_EQ(std::string(script_path), c.script);
    EXPECT_EQ(std::string(aux_path), c.aux);
    EXPECT_EQ(script_dir_end, c.dir_end);
  }
  list_path[0] = '\0';
  read_list_entry(0);
  EXPECT_STREQ(script_path, "");
}

// ソ is 0x83 0x5C: its second byte is no separator, so the pictures of a
// script named ソフト.TXT are found beside it.
TEST_F(MovieListTest, PicturesBesideAScriptWhoseNameEndsAByteIn5C) {
  // The DOS side uses code page 932 bytes while the file below is made under its UTF-8 name; both
  // must lead to the same file.
  const std::string soft_dos = "\x83\x5C\x83\x74\x83\x67"; // ソフト
  write_lines('d', "DATA/VISTRELL/VISTRELL.TXT", {"D:\\MOVIES\\" + soft_dos + ".TXT"});
  write_lines('d', "MOVIES/ソフト.TXT", {"P.MGB", "-k"});
  write_mgb('d', "MOVIES/P.MGB", 640, 240, 3);
  start("D:\\VISTRELL.EXE");
  ASSERT_EQ(std::string(script_path), "D:\\MOVIES\\" + soft_dos + ".TXT");
  // The backslash after MOVIES. Taking the 0x5C inside the first character for a separator would
  // give 11, and P.MGB would be looked for under a wrong name.
  EXPECT_EQ(script_dir_end, 9);
  script_file = file_open(script_path, "r");
  ASSERT_NE(script_file, nullptr);
  // Clearing the screen first means the 0xFF below can only come from the picture, whose level 3
  // is stored as 3 x 0x55.
  std::memset(screen_memory(), 0, SCREEN_BYTES);
  EXPECT_EQ(run_script_line(script_file), 0);
  EXPECT_EQ(std::string(aux_path), "");
  EXPECT_EQ(screen_memory()[0], 0xFF);
}

// A leftover new file that is a hard link to a file elsewhere: the memory
// file is made anew, the other file keeps its bytes.
TEST_F(MovieListTest, LeftoverNewFileLinkedElsewhereIsNotWrittenThrough) {
  write_lines('d', "DATA/VISTRELL/VISTRELL.TXT", {"D:\\S0.TXT"});
  write_lines('d', "S0.TXT", {"-k"});
  write('d', software_folder + "/VISTRELL.TMP", "0\r\n0\r\n");
  const fs::path elsewhere = root_ / "elsewhere.txt";
  std::ofstream(elsewhere, std::ios::binary) << "keep me";
  // Both names now share the same data, so opening the leftover and writing into it would change
  // elsewhere.txt as well.
  fs::create_hard_link(elsewhere, root_ / "d" / software_folder / "VISTRELL.TM$");
  start("D:\\VISTR03.EXE");
  write_memory_file();
  EXPECT_EQ(read('d', software_folder + "/VISTRELL.TMP"), "3\r\n0\r\n");
  EXPECT_FALSE(fs::exists(root_ / "d" / software_folder / "VISTRELL.TM$"));
  std::ifstream in(elsewhere, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

TEST_F(MovieListTest, MemoryFileIsWrittenBack) {
  write_lines('d', "DATA/VISTRELL/VISTRELL.TXT", {"D:\\S0.TXT", "D:\\S1.TXT", "D:\\S2.TXT"});
  for (const char* s : {"S0.TXT", "S1.TXT", "S2.TXT"})
    write_lines('d', s, {"-k"});
  // Version 3 against the program's 12 makes the title pending, and slot 7 lies beyond the three
  // entries.
  memory("VISTRELL.TMP", "3\r\n7\r\n");
  start("D:\\TOOLS\\VISTR12.EXE");
  EXPECT_EQ(slot_index, 0); // slot 7 has no entry
  EXPECT_EQ(title_pending, 1);
  write_memory_file();
  EXPECT_EQ(read('d', software_folder + "/VISTRELL.TMP"), "12\r\n0\r\n");

  // The two ends of the 16-bit range give the longest texts. The slot is written as it stands,
  // without being checked against the list.
  slot_index = -32768;
  version = 32767;
  write_memory_file();
  EXPECT_EQ(read('d', software_folder + "/VISTRELL.TMP"), "32767\r\n-32768\r\n");
  EXPECT_FALSE(fs::exists(root_ / "d" / software_folder / "VISTRELL.TM$"));
}

TEST_F(MovieListTest, NoListNoMemoryFile) {
  start("D:\\VISTRELL.EXE");
  ASSERT_STREQ(list_path, "");
  // The folder exists here, so the missing list is the only reason for writing nothing.
  fs::create_directories(root_ / "d" / software_folder);
  write_memory_file();
  EXPECT_TRUE(fs::is_empty(root_ / "d" / software_folder));
}

TEST_F(MovieListTest, InterruptedWriteKeepsTheRememberedSlot) {
  write_lines('d', "DATA/VISTRELL/VISTRELL.TXT", {"D:\\S0.TXT", "D:\\S1.TXT"});
  for (const char* s : {"S0.TXT", "S1.TXT"})
    write_lines('d', s, {"-k"});
  memory("VISTRELL.TMP", "0\r\n1\r\n");
  start("D:\\VISTRELL.EXE");
  ASSERT_EQ(slot_index, 1);
  // With slot 0 a completed write would give different bytes, so the old text below proves that
  // the file was left alone.
  slot_index = 0;

  // The new file cannot be made: the old one stays as it was.
  machine_->platform().files().fail_next_opens(1);
  write_memory_file();
  EXPECT_EQ(read('d', software_folder + "/VISTRELL.TMP"), "0\r\n1\r\n");

  // The new file cannot take the old one's place (a folder stands there):
  // nothing is left behind and the folder is untouched.
  const fs::path place = root_ / "d" / software_folder / "VISTRELL.TMP";
  fs::remove(place);
  // The inner folder makes the place non-empty, so a plain remove cannot clear it to let the new
  // file in.
  fs::create_directories(place / "KEEP");
  write_memory_file();
  EXPECT_TRUE(fs::is_directory(place / "KEEP"));
  EXPECT_FALSE(fs::exists(root_ / "d" / software_folder / "VISTRELL.TM$"));

  // The memory folder is missing: nothing is written, nothing breaks.
  fs::remove_all(root_ / "d" / software_folder);
  write_memory_file();
  EXPECT_FALSE(fs::exists(root_ / "d" / software_folder));
  EXPECT_EQ(machine_->platform().files().open_files(), 0u);
}

} // namespace
