// Drive mapping, DOS path resolution and the code page 932 conversion.
#include <gtest/gtest.h>
#include <vector>

#include "host/common/cp932.h"
#include "host/platform/drives.h"
#include "tests/host/platform/fs_fixture.h"

namespace fs = std::filesystem;
using vistrell::host::Drives;

namespace {

// The bytes are 受 (8E F3), 信 (90 4D) and then BOX. BOX is spelled as escapes too, because a plain
// B after \x4D would be read as one more hex digit of that escape.
const std::string inbox_cp932 = "\x8E\xF3\x90\x4D\x42\x4F\x58";    // 受信BOX
// Mixed widths: the two kanji take two bytes each, the half-width ｿﾌﾄ one byte each (BF CC C4), so
// five characters make seven bytes.
const std::string registry_cp932 = "\x93\x6F\x98\x5E\xBF\xCC\xC4"; // 登録ｿﾌﾄ

// The converters return an optional. Empty input must give an empty string that is present, which
// the comparison with "" tells apart from a refusal.
TEST(Cp932, ConvertsBothWaysAndRefusesWhatHasNoForm) {
  EXPECT_EQ(vistrell::host::cp932_to_utf8(inbox_cp932), "受信BOX");
  EXPECT_EQ(vistrell::host::cp932_to_utf8(registry_cp932), "登録ｿﾌﾄ");
  EXPECT_EQ(vistrell::host::utf8_to_cp932("登録ｿﾌﾄ"), registry_cp932);
  EXPECT_EQ(vistrell::host::cp932_to_utf8(""), "");
  EXPECT_FALSE(vistrell::host::cp932_to_utf8("AB\x81"));           // lead byte without its trail
  EXPECT_FALSE(vistrell::host::utf8_to_cp932("\xF0\x9F\x98\x80")); // an emoji
  EXPECT_FALSE(vistrell::host::utf8_to_cp932("\xC3"));             // broken UTF-8
}

// The drive is a subfolder of the temporary root, so secret.txt is a real file just outside it: a
// path that escapes the drive would find something.
class DrivesTest : public fs_test::TempFolder {
protected:
  void SetUp() override {
    TempFolder::SetUp();
    drive_ = root_ / "drive";
    put("drive/Data/受信BOX/VISTRELL.TXT", "list");
    put("drive/Data/readme.txt", "r");
    put("drive/abc.txt", "lower");
    // Differs from the file before it in case alone, so the fixture needs a case-sensitive host
    // file system.
    put("drive/ABC.TXT", "upper");
    put("secret.txt", "outside");
    std::string error;
    ASSERT_TRUE(drives_.map('c', drive_, &error)) << error;
    // The tests compare paths by their text, and resolve returns paths below the canonical folder.
    // If the temporary folder were reached through a link, the uncanonical form would not match.
    drive_ = fs::canonical(drive_);
  }
  struct Case {
    std::string dos;
    std::optional<std::string> relative; // below the drive folder; nullopt: refused
  };
  // Each DOS path resolved for reading.
  void expect_resolved(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      const std::optional<fs::path> got = drives_.resolve(c.dos, false);
      if (c.relative) {
        // An ASSERT in a helper leaves the helper only: the remaining cases are skipped, but the
        // calling test goes on.
        ASSERT_TRUE(got) << c.dos;
        EXPECT_EQ(*got, drive_ / *c.relative) << c.dos;
      } else {
        EXPECT_FALSE(got) << c.dos << " -> " << got.value_or("");
      }
    }
  }

  fs::path drive_;
  // Only C: is mapped, which also makes it the current drive for paths without a letter.
  Drives drives_;
};

TEST_F(DrivesTest, MapRefusesBadLettersAndMissingFolders) {
  Drives d;
  std::string error;
  EXPECT_FALSE(d.map('1', root_, &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(d.map('D', root_ / "missing", &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  EXPECT_FALSE(d.map('D', root_ / "secret.txt", &error));
  // All the refused calls for D must leave it unmapped, not half set up.
  EXPECT_FALSE(d.folder('D'));
  EXPECT_FALSE(d.resolve("D:\\SECRET.TXT", false));
}

TEST_F(DrivesTest, CurrentDriveDefaultsToFirstMapped) {
  Drives d;
  EXPECT_EQ(d.current_drive(), 'A');
  ASSERT_TRUE(d.map('J', root_, nullptr));
  ASSERT_TRUE(d.map('D', root_, nullptr));
  // "First" goes by letter, not by order of mapping: J was mapped before D, yet D is current.
  EXPECT_EQ(d.current_drive(), 'D');
  d.set_current_drive('j');
  EXPECT_EQ(d.current_drive(), 'J');
  d.unmap('J');
  EXPECT_FALSE(d.resolve("SECRET.TXT", false)); // the current drive is gone
  EXPECT_TRUE(d.resolve("D:SECRET.TXT", false));
}

TEST_F(DrivesTest, ResolvesDosPaths) {
  // Refusals have different causes. In C:\..\SECRET.TXT the ".." is absorbed at the root and the
  // name is then sought in the drive folder, where there is none. C:\Abc.Txt matches neither file
  // exactly, and ABC.TXT wins because 'A' (0x41) sorts before 'a' (0x61).
  const std::vector<Case> cases = {
      {"C:\\DATA\\" + inbox_cp932 + "\\vistrell.txt", "Data/受信BOX/VISTRELL.TXT"},
      {"c:/data/README.TXT", "Data/readme.txt"},
      {"\\Data\\readme.txt", "Data/readme.txt"}, // root of the current drive
      {"DATA\\README.TXT", "Data/readme.txt"},   // relative: from that root too
      {"C:\\.\\DATA\\\\.\\README.TXT", "Data/readme.txt"},
      {"C:\\..\\..\\DATA\\README.TXT", "Data/readme.txt"}, // ".." stops at the root
      {"C:\\DATA\\..\\abc.txt", "abc.txt"},                // exact match first
      {"C:\\ABC.TXT", "ABC.TXT"},
      {"C:\\Abc.Txt", "ABC.TXT"},           // else the first in byte order
      {"C:\\..\\SECRET.TXT", std::nullopt}, // outside the drive
      {"C:\\DATA\\MISSING.TXT", std::nullopt},
      {"C:\\ABC.TXT\\X", std::nullopt}, // a file is no folder
      {"Q:\\ABC.TXT", std::nullopt},    // unmapped drive
      {"C:\\DATA\\\x81", std::nullopt}, // name does not convert
  };
  expect_resolved(cases);
}

// Names as DOS reads them: a 0x5C byte that ends a double-byte character
// is no separator, trailing dots and blanks are dropped, device names are
// no files.
TEST_F(DrivesTest, DosNames) {
  put("drive/表紙/ソフト.TXT", "s");
  put("drive/Data/能.MGB", "p");
  // CON, like nul.txt below, really exists on the host, so its refusal can come only from the
  // device name rule, not from a failed search.
  put("drive/CON", "a file the host may hold");
  put("drive/Data/nul.txt", "n");
  put("drive/COM5", "c");
  const std::string cover = *vistrell::host::utf8_to_cp932("表紙");
  const std::string soft = *vistrell::host::utf8_to_cp932("ソフト");
  ASSERT_EQ(soft[1], '\\'); // the case this is about
  // ソ is the bytes 83 5C: splitting at every 5C would cut ソフト.TXT after its first byte. Names made
  // only of dots or blanks shrink to nothing and are refused, not taken for the folder itself. A
  // device name counts with any extension, with blanks before the dot, and as a folder.
  const std::vector<Case> cases = {
      {"C:\\" + cover + "\\" + soft + ".TXT", "表紙/ソフト.TXT"},
      {"C:/" + cover + "/" + soft + ".txt", "表紙/ソフト.TXT"},
      {"C:\\DATA\\" + *vistrell::host::utf8_to_cp932("能") + ".MGB", "Data/能.MGB"},
      {"C:\\" + soft.substr(0, 1), std::nullopt}, // a lead byte alone
      {"C:\\ABC.TXT.", "ABC.TXT"},
      {"C:\\ABC.TXT . ", "ABC.TXT"},
      {"C:\\DATA. \\README.TXT", "Data/readme.txt"},
      {"C:\\...", std::nullopt},
      {"C:\\  ", std::nullopt},
      {"C:\\CON", std::nullopt},
      {"C:\\con.txt", std::nullopt},
      {"C:\\DATA\\NUL.TXT", std::nullopt},
      {"C:\\DATA\\Nul .Txt", std::nullopt},
      {"C:\\LPT1\\X", std::nullopt},
      {"C:\\COM5", "COM5"},       // no device
      {"C:\\CONX", std::nullopt}, // just missing
  };
  expect_resolved(cases);
  // For writing, a missing last name is normally accepted, so these two are refused for being
  // devices.
  EXPECT_FALSE(drives_.resolve("C:\\AUX", true));
  EXPECT_FALSE(drives_.resolve("C:\\PRN.DAT", true));
  EXPECT_EQ(drives_.resolve("C:\\" + soft + ".NEW", true), drive_ / "ソフト.NEW");
  EXPECT_EQ(drives_.resolve("C:\\NEW.TXT..", true), drive_ / "NEW.TXT");
}

TEST_F(DrivesTest, WritingMayNameOneNewFileInAnExistingFolder) {
  fs::create_directories(drive_ / "登録ｿﾌﾄ");
  EXPECT_EQ(drives_.resolve("C:\\" + registry_cp932 + "\\VISTRELL.TMP", true),
            drive_ / "登録ｿﾌﾄ" / "VISTRELL.TMP");
  // An existing file keeps its spelling on disk, so writing to it does not create a second file
  // that differs in case.
  EXPECT_EQ(drives_.resolve("C:\\data\\readme.txt", true), drive_ / "Data/readme.txt");
  EXPECT_FALSE(drives_.resolve("C:\\" + registry_cp932 + "\\VISTRELL.TMP", false));
  EXPECT_FALSE(drives_.resolve("C:\\NOFOLDER\\VISTRELL.TMP", true));
  // The ".." does not cancel NEW: a folder must exist before the path can step back out of it.
  EXPECT_FALSE(drives_.resolve("C:\\NEW\\..\\X.TMP", true));
}

TEST_F(DrivesTest, LinksLeadingOutsideAreRefused) {
  fs::create_directories(root_ / "elsewhere");
  put("elsewhere/x.txt", "x");
  fs::create_symlink(root_ / "secret.txt", drive_ / "out.txt");
  fs::create_directory_symlink(root_ / "elsewhere", drive_ / "outdir");
  fs::create_symlink("../secret.txt", drive_ / "Data" / "up.txt");
  fs::create_symlink(root_ / "not-there.txt", drive_ / "dangling.txt");
  fs::create_symlink("readme.txt", drive_ / "Data" / "alias.txt");
  EXPECT_FALSE(drives_.resolve("C:\\OUT.TXT", false));
  EXPECT_FALSE(drives_.resolve("C:\\OUTDIR\\X.TXT", false));
  // The folder link is checked even when the last name is new, or the file would be created in
  // elsewhere.
  EXPECT_FALSE(drives_.resolve("C:\\OUTDIR\\NEW.TXT", true));
  EXPECT_FALSE(drives_.resolve("C:\\DATA\\UP.TXT", false));
  EXPECT_FALSE(drives_.resolve("C:\\DANGLING.TXT", true)); // a create would land outside
  // A link as the last name is checked but not replaced: the result names alias.txt, not
  // readme.txt.
  EXPECT_EQ(drives_.resolve("C:\\DATA\\ALIAS.TXT", false), drive_ / "Data" / "alias.txt");
}

TEST_F(DrivesTest, LinksOnTheDriveAreFollowed) {
  put("drive/Data/deep/d.txt", "d");
  fs::create_directory_symlink(drive_ / "Data", drive_ / "in");            // absolute
  fs::create_directory_symlink("../..", drive_ / "Data" / "deep" / "top"); // back to the root
  // One level more than the link above: from Data/deep, three steps up reach the temporary root,
  // which holds secret.txt.
  fs::create_directory_symlink("../../..", drive_ / "Data" / "deep" / "above");
  fs::create_symlink("in/readme.txt", drive_ / "link.txt");
  fs::create_symlink("link.txt", drive_ / "chain.txt");
  fs::create_symlink("loop2", drive_ / "loop1");
  fs::create_symlink("loop1", drive_ / "loop2");
  // The path of drivex begins with the whole text of the drive's path, so containment has to be
  // judged by path components, not by string prefix.
  put("drivex/abc.txt", "beside the drive");
  fs::create_symlink(drive_.string() + "x/abc.txt", drive_ / "near.txt");
  // Unlike a link in last place, a folder link on the way is replaced by its target: IN becomes
  // Data.
  EXPECT_EQ(drives_.resolve("C:\\IN\\README.TXT", false), drive_ / "Data" / "readme.txt");
  // DOS ".." goes back over the name it came by, wherever the link led.
  EXPECT_EQ(drives_.resolve("C:\\DATA\\DEEP\\TOP\\..\\D.TXT", false), drive_ / "Data/deep/d.txt");
  EXPECT_EQ(drives_.resolve("C:\\DATA\\DEEP\\TOP\\abc.txt", false), drive_ / "abc.txt");
  EXPECT_FALSE(drives_.resolve("C:\\DATA\\DEEP\\ABOVE\\SECRET.TXT", false));
  EXPECT_EQ(drives_.resolve("C:\\CHAIN.TXT", false), drive_ / "chain.txt");
  // Two links naming each other must end in a refusal, not an endless walk.
  EXPECT_FALSE(drives_.resolve("C:\\LOOP1", false));
  EXPECT_FALSE(drives_.resolve("C:\\NEAR.TXT", false));

  std::optional<vistrell::host::Place> place = drives_.locate("C:\\CHAIN.TXT", false);
  ASSERT_TRUE(place);
  // follow resolves the last name too, which resolve leaves alone: chain.txt leads to link.txt,
  // then in/readme.txt, then Data/readme.txt. The place is moved in and the result put back in the
  // same variable.
  place = drives_.follow(std::move(*place));
  ASSERT_TRUE(place);
  EXPECT_EQ(place->path(), drive_ / "Data" / "readme.txt");
}

} // namespace
