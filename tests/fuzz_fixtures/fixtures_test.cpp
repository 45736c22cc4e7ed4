// Inputs the fuzz targets found or that mark their edges, each replayed
// through the target's own entry; every one must come back clean (and, in
// the sanitizer build, without a report).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entries/entries.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Entry = int (*)(const uint8_t*, std::size_t);

int run(Entry entry, const Bytes& bytes) { return entry(bytes.data(), bytes.size()); }
int run(Entry entry, const std::string& text) {
  return entry(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

struct Target {
  const char* folder; // sub-folder of inputs/
  Entry entry;
};

const Target targets[] = {
    {"picture", vistrell::fuzz::picture_entry}, {"library", vistrell::fuzz::library_entry},
    {"events", vistrell::fuzz::events_entry},   {"script", vistrell::fuzz::script_entry},
    {"path", vistrell::fuzz::path_entry},       {"files", vistrell::fuzz::files_entry},
    {"memory", vistrell::fuzz::memory_entry},   {"list", vistrell::fuzz::list_entry},
    {"program", vistrell::fuzz::program_entry},
#ifdef VISTRELL_FUZZ_KEYMAP
    {"keymap", vistrell::fuzz::keymap_entry},
#endif
};

// Targets of the window frontend, not built without it: their folders are
// passed over then, not refused.
const char* const window_only[] = {"keymap"};

// Whether a folder of inputs/ belongs to a target of this build.
const Target* target_of(const std::string& folder) {
  for (const Target& t : targets)
    if (folder == t.folder) return &t;
  return nullptr;
}

TEST(FuzzFixtures, EmptyInputIsCleanForEveryEntry) {
  for (const Target& t : targets)
    EXPECT_EQ(t.entry(nullptr, 0), 0) << t.folder;
}

// An MGB header: coding, width, height.
Bytes mgb(uint32_t coding, uint32_t width, uint32_t height) {
  Bytes b;
  for (const uint32_t field : {coding, width, height}) {
    for (int i = 0; i < 4; ++i)
      b.push_back(static_cast<uint8_t>(field >> (8 * i)));
  }
  return b;
}

// A four-pixel-wide picture drawn with wrap-around repeats one byte 160
// times a row; the run packet of its one row claims more than the row.
TEST(FuzzFixtures, NarrowRunCodedPictureWrappedIsClean) {
  Bytes b = mgb(1, 4, 3);
  for (int row = 0; row < 3; ++row)
    b.insert(b.end(), {2, 0, 0xFF, 0xAA});
  EXPECT_EQ(run(vistrell::fuzz::picture_entry, b), 0);
}

// Taller than the store: the bottom rows are passed over, and the file
// ends inside a literal packet of the first stored row.
TEST(FuzzFixtures, TallPictureEndingInsideALiteralIsClean) {
  Bytes b = mgb(1, 4096, 300); // the store holds 252 rows of 4096 pixels
  for (int row = 0; row < 48 + 10; ++row)
    b.insert(b.end(), {2, 0, 0x81, 0x55});
  b.insert(b.end(), {0x40, 0, 0x3F, 1, 2, 3});
  EXPECT_EQ(run(vistrell::fuzz::picture_entry, b), 0);
}

// The script target's own drive: a hotspot file that chooses a script whose
// first line is a hotspot again stops at the nesting limit.
TEST(FuzzFixtures, ScriptHotspotLoopOnTheFuzzDriveIsClean) {
  EXPECT_EQ(
      run(vistrell::fuzz::script_entry, std::string("-h LOOP.TXT\r\n-h H.TXT\r\nP.MGB x:c\r\n")),
      0);
}

// A file and a sub-folder under inputs/<target>/ would never be replayed:
// every folder names a target, and every entry in it is a file.
TEST(FuzzFixtures, EveryInputFolderIsReplayed) {
  namespace fs = std::filesystem;
  for (const auto& e : fs::directory_iterator(VISTRELL_FIXTURE_INPUTS)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(e.is_directory()) << name;
    const bool skipped =
        std::find_if(std::begin(window_only), std::end(window_only),
                     [&](const char* w) { return name == w; }) != std::end(window_only);
    EXPECT_TRUE(target_of(name) != nullptr || skipped) << "inputs/" << name << " names no target";
    for (const auto& f : fs::directory_iterator(e.path()))
      EXPECT_TRUE(f.is_regular_file()) << "inputs/" << name << "/" << f.path().filename().string();
  }
}

// Every committed input under inputs/<target>/ through its target.
TEST(FuzzFixtures, CommittedInputsAreClean) {
  namespace fs = std::filesystem;
  for (const Target& t : targets) {
    const fs::path dir = fs::path(VISTRELL_FIXTURE_INPUTS) / t.folder;
    if (!fs::is_directory(dir)) continue;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
      files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      std::ifstream in(f, std::ios::binary);
      const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(run(t.entry, bytes), 0) << f.filename();
    }
  }
}

// The seeds the fuzzers start from (fuzz/seeds/<target>/) hold too.
TEST(FuzzFixtures, SeedsAreClean) {
  namespace fs = std::filesystem;
  const fs::path seeds = fs::path(VISTRELL_SOURCE_DIR) / "fuzz" / "seeds";
  for (const auto& dir : fs::directory_iterator(seeds)) {
    const std::string name = dir.path().filename().string();
    const Target* t = target_of(name == "paths" ? "path" : name);
    if (t == nullptr) continue; // a window target in a build without it
    for (const auto& f : fs::directory_iterator(dir.path())) {
      std::ifstream in(f.path(), std::ios::binary);
      const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(run(t->entry, bytes), 0) << name << "/" << f.path().filename().string();
    }
  }
}

} // namespace
