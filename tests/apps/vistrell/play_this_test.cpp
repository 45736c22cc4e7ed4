// "vistrell PATH" on each kind of path, the slideshow's keys, --delay, the
// cache of converted pictures and the memory of the last picture, the
// recording of a movie of known timing, and what is said when nothing is
// found. XDG_STATE_HOME and XDG_CACHE_HOME point into the test's folder.
#include <algorithm>
#include <fstream>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

#include "host/common/png_file.h"
#include "host/tools/picture_encoders.h"
#include "tests/apps/vistrell/run_fixture.h"

namespace vistrell::test {
namespace {
namespace fs = std::filesystem;

std::vector<uint8_t> solid(int level, int width = 640, int height = 240) {
  return host::encode_mgb(width, height, host::MgbCoding::raw,
                          [level](int, int) { return static_cast<uint8_t>(level); });
}

std::vector<uint8_t> slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void put(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A device text file: CR LF lines.
void put_text(const fs::path& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines)
    text += l + "\r\n";
  put(path, std::vector<uint8_t>(text.begin(), text.end()));
}

class PlayThis : public ::testing::Test {
protected:
  TempDrives temp_{"vistrell-play"};
  fs::path root_ = temp_.root();
  std::map<std::string, std::string> env_ = {{"XDG_STATE_HOME", (root_ / "state").string()},
                                             {"XDG_CACHE_HOME", (root_ / "cache").string()},
                                             {"TMPDIR", (root_ / "tmp").string()}};
  void SetUp() override { fs::create_directories(root_ / "tmp"); }

  // Runs vistrell headless on `paths` with the events; snapshots "T" -> screen.
  RunResult play(const std::vector<std::string>& paths, const std::vector<std::string>& events,
                 const std::vector<std::string>& times, std::vector<std::string> extra = {}) {
    std::ofstream(root_ / "events.txt", std::ios::trunc) << [&] {
      std::string all;
      for (const auto& e : events)
        all += e + "\n";
      return all;
    }();
    std::vector<std::string> args = {"--headless", "--battery", "4", "--events",
                                     (root_ / "events.txt").string()};
    for (const auto& t : times) {
      fs::remove(root_ / ("at" + t + ".bin"));
      args.push_back("--snapshot");
      args.push_back(t + "=" + (root_ / ("at" + t + ".bin")).string());
    }
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), paths.begin(), paths.end());
    RunResult r = run_raw(args, env_);
    for (const auto& t : times)
      r.snapshots[t] = slurp(root_ / ("at" + t + ".bin"));
    return r;
  }
  int level(const RunResult& r, const std::string& t, int x = 320, int y = 120) {
    const auto& s = r.snapshots.at(t);
    return s.size() == 61440 ? level_at(s, x, y) : -1;
  }
  std::vector<fs::path> cache_files() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root_ / "cache" / "vistrell", ec))
      files.push_back(e.path());
    return files;
  }
};

// A folder of pictures: natural name order (p1, p2, p10), Enter and the
// page keys between them; a PNG is converted once into the cache and
// centred on a white panel; the next run takes it from the cache and
// starts with the picture shown last.
TEST_F(PlayThis, FolderOfPicturesIsASlideshow) {
  const fs::path pics = root_ / "pics";
  put(pics / "p10.mgb", solid(3));
  put(pics / "p2.mgb", solid(1));
  std::vector<uint8_t> grey(100 * 50, 85); // the device's dark grey
  std::string error;
  ASSERT_TRUE(host::write_png_grey(pics / "p1.png", grey.data(), 100, 50, &error)) << error;
  put(pics / "notes.doc", {1, 2, 3}); // not a picture: left out

  auto r = play({pics.string()}, {"3 ENTER", "5 PGDN", "7 PGUP", "9 CLOSE"}, {"2", "4", "6", "8"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(level(r, "2"), 2);         // p1, converted
  EXPECT_EQ(level(r, "2", 10, 10), 0); // on white around it
  EXPECT_EQ(level(r, "4"), 1);         // Enter: p2
  EXPECT_EQ(level(r, "6"), 3);         // Page Down: p10
  EXPECT_EQ(level(r, "8"), 1);         // Page Up: p2 again
  EXPECT_NE(r.err.find("1 picture converted for the device into " +
                       (root_ / "cache" / "vistrell").string()),
            std::string::npos)
      << r.err;
  const auto cached = cache_files();
  ASSERT_EQ(cached.size(), 1u);
  const auto written = fs::last_write_time(cached[0]);

  r = play({pics.string()}, {"5 CLOSE"}, {"2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");        // nothing converted this time
  EXPECT_EQ(level(r, "2"), 1); // p2, shown last
  EXPECT_EQ(cache_files(), cached);
  EXPECT_EQ(fs::last_write_time(cached[0]), written);
  // The generated drive is gone; the memory is in the user's state.
  EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
  EXPECT_TRUE(fs::exists(root_ / "state" / "vistrell" / "play"));
}

// --delay goes on by itself; picture files named one by one play in
// natural order whatever the order given.
TEST_F(PlayThis, DelayAndPictureFiles) {
  put(root_ / "a" / "shot10.mgb", solid(3));
  put(root_ / "b" / "shot9.mgb", solid(2));
  const auto r = play({(root_ / "a" / "shot10.mgb").string(), (root_ / "b" / "shot9.mgb").string()},
                      {}, {"2", "4", "6"}, {"--delay", "2", "--until", "7"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(level(r, "2"), 2);
  EXPECT_EQ(level(r, "4"), 3);
  EXPECT_EQ(level(r, "6"), 2); // round again
}

// A drive folder is D:, names in any case; a script plays alone with its
// pictures beside it.
TEST_F(PlayThis, DriveFolderAndScript) {
  const fs::path drive = root_ / "drive";
  put_text(drive / "data" / "Vistrell" / "VISTRELL.TXT", {"D:\\DATA\\VISTRELL\\M\\M.TXT"});
  put_text(drive / "data" / "Vistrell" / "m" / "M.TXT", {"P.MGB", "-k"});
  put(drive / "data" / "Vistrell" / "m" / "p.mgb", solid(2));
  auto r = play({drive.string()}, {"3 CLOSE"}, {"2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(level(r, "2"), 2);

  const fs::path movie = root_ / "movie";
  put_text(movie / "SHOW.TXT", {"Q.MGB", "-k"});
  put(movie / "Q.MGB", solid(3));
  r = play({(movie / "SHOW.TXT").string()}, {"3 CLOSE"}, {"2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(level(r, "2"), 3);
}

// Names that differ only in case resolve as the drives resolve them, the
// first in byte order: here only that one of eight spellings of DATA holds
// the list, whatever order the folder lists them in.
TEST_F(PlayThis, DriveFolderNamesInSeveralCasesResolveAsTheDrivesDo) {
  const fs::path drive = root_ / "cases";
  for (const char* spelling : {"data", "dAta", "daTa", "datA", "Data", "dATA", "DaTA", "DAtA"})
    fs::create_directories(drive / spelling);
  put_text(drive / "DAtA" / "VISTRELL" / "VISTRELL.TXT", {"D:\\DATA\\VISTRELL\\M\\M.TXT"});
  put_text(drive / "DAtA" / "VISTRELL" / "M" / "M.TXT", {"P.MGB", "-k"});
  put(drive / "DAtA" / "VISTRELL" / "M" / "P.MGB", solid(1));
  const auto r = play({drive.string()}, {"3 CLOSE"}, {"2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(level(r, "2"), 1);
}

// Nothing to play: the places searched are named; pictures mapped as a
// drive get the hint to play them as they are.
TEST_F(PlayThis, NothingFoundIsSaidInPlainWords) {
  const fs::path empty = root_ / "empty";
  fs::create_directories(empty);
  auto r = play({empty.string()}, {}, {});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "vistrell: " + empty.string() +
                ": nothing to play: no movie list (looked for DATA\\受信BOX\\VISTRELL.TXT and "
                "DATA\\VISTRELL\\VISTRELL.TXT in " +
                empty.string() + ") and no pictures (BMP, MGB, PNG, JPEG, GIF, WebP)\n");
  r = play({(root_ / "missing").string()}, {}, {});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "vistrell: " + (root_ / "missing").string() + ": no such file or folder\n");

  const fs::path pics = root_ / "pics";
  put(pics / "A.MGB", solid(1));
  fs::create_directories(pics / "登録ｿﾌﾄ");
  r = play({}, {}, {},
           {"--until", "1", "--drive", "D=" + pics.string(), "--program", "D:\\VISTR10.EXE"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "vistrell: no movie list found; looked for D:\\DATA\\受信BOX\\VISTRELL.TXT and "
                   "D:\\DATA\\VISTRELL\\VISTRELL.TXT in " +
                       fs::canonical(pics).string() +
                       " (drive D:)\n"
                       "vistrell: " +
                       fs::canonical(pics).string() +
                       " holds pictures and no movie list; to play them as a slideshow: vistrell " +
                       fs::canonical(pics).string() + "\n");
}

// A movie of known timing recorded as a GIF: a picture every half second
// for ten seconds, so 20 changes; the delays add up to the run.
TEST_F(PlayThis, RecordingFollowsTheMoviesTiming) {
  const fs::path movie = root_ / "movie";
  put_text(movie / "M.TXT", {"W.MGB", "-5", "B.MGB", "-5"});
  put(movie / "W.MGB", solid(0));
  put(movie / "B.MGB", solid(3));
  const fs::path gif = root_ / "m.gif";
  const auto r =
      play({(movie / "M.TXT").string()}, {}, {}, {"--until", "10", "--record", gif.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  int code = 0;
  GifFileType* file = DGifOpenFileName(gif.c_str(), &code);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(DGifSlurp(file), GIF_OK);
  std::vector<int> delays;
  for (int i = 0; i < file->ImageCount; ++i) {
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(file, i, &control);
    delays.push_back(control.DelayTime);
  }
  DGifCloseFile(file, &code);
  // The title screen first, then the pictures: about 20 of half a second.
  ASSERT_GE(delays.size(), 19u);
  int sum = 0;
  for (int d : delays)
    sum += d;
  EXPECT_GE(sum, 1000);
  EXPECT_LE(sum, 1001);
  for (std::size_t i = 2; i + 1 < delays.size(); ++i) {
    EXPECT_GE(delays[i], 50) << i;
    EXPECT_LE(delays[i], 51) << i;
  }
}

} // namespace
} // namespace vistrell::test
