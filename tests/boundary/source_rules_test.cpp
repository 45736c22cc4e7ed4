// Every source keeps to the layers of docs/architecture.md: it includes
// only its own folder and the folders its row names, and every source of
// the program includes device/forbidden.h last.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks the include lines of the source tree against the folder table in docs/architecture.md, as
// text and without compiling. Each test parses the table afresh with read_layers; folder_of then
// maps a path to its row, both for the file that includes and for the path it includes. The first
// two tests tie the table to the folders on disk, and the last two apply its rules to the includes
// that includes_of extracts.
const fs::path source_root = VISTRELL_SOURCE_DIR;

// folder ("host/common") -> the folders it may use.
std::map<std::string, std::set<std::string>> read_layers() {
  std::map<std::string, std::set<std::string>> layers;
  std::ifstream in(source_root / "docs" / "architecture.md");
  // The third cell may hold only lower-case letters, slashes, commas and blanks; a line with
  // anything else there does not match and is skipped like prose. A third cell of "device, state"
  // becomes the set {device, state}.
  const std::regex row(R"(^\| `([a-z/]+)/` \|[^|]*\|([a-z/, ]*)\|$)");
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    std::set<std::string>& uses = layers[m[1]];
    std::string list = m[2];
    std::replace(list.begin(), list.end(), ',', ' ');
    std::istringstream words(list);
    for (std::string w; words >> w;)
      uses.insert(w);
  }
  return layers;
}

// The deepest layered folder that holds `relative` (a path from the source
// root), or "" when none does.
std::string folder_of(const std::map<std::string, std::set<std::string>>& layers,
                      const std::string& relative) {
  std::string best;
  // With rows for host and host/common, host/common/x.h matches both and the longer one wins. The
  // added slash keeps host from matching a path such as hostile/x.h.
  for (const auto& [folder, uses] : layers)
    if (relative.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
  return best;
}

// A prefix test at position 0, so host and each folder below it count as outside the program.
bool is_program_folder(const std::string& folder) { return folder.rfind("host", 0) != 0; }

struct Include {
  int line;
  std::string path; // inside the quotes or angle brackets
  bool quoted;
};

std::vector<Include> includes_of(const fs::path& file) {
  std::vector<Include> out;
  std::ifstream in(file);
  // Anchored at the line start, so an include behind // is not seen, while one in an inactive #if
  // branch still counts.
  const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::smatch m;
    if (std::regex_search(line, m, include)) out.push_back({n, m[2], m[1] == "\""});
  }
  return out;
}

std::vector<fs::path> sources_below(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const auto ext = entry.path().extension();
    if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".cc"))
      out.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting keeps failure output the same from run to
  // run.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Boundary, TheLayerTableNamesFoldersThatExist) {
  const auto layers = read_layers();
  // An unreadable document gives an empty map, and the loop below would then check nothing.
  ASSERT_GE(layers.size(), 10u);
  for (const auto& [folder, uses] : layers) {
    EXPECT_TRUE(fs::is_directory(source_root / folder)) << folder;
    for (const std::string& u : uses)
      EXPECT_TRUE(layers.count(u)) << folder << " uses " << u;
  }
}

TEST(Boundary, EveryFolderWithCodeHasARow) {
  const auto layers = read_layers();
  for (const char* top :
       {"device", "state", "shell", "images", "display", "player", "frame", "host"})
    for (const fs::path& file : sources_below(source_root / top)) {
      const std::string relative = fs::relative(file, source_root).generic_string();
      const std::string folder = folder_of(layers, relative);
      // The row must be the file's own folder, not just a parent: a file in host/new/ without a
      // row resolves to host and fails here.
      EXPECT_EQ(folder, fs::path(relative).parent_path().generic_string()) << relative;
    }
}

TEST(Boundary, SourcesIncludeOnlyWhatTheirRowAllows) {
  const auto layers = read_layers();
  for (const auto& [folder, uses] : layers) {
    for (const fs::path& file : sources_below(source_root / folder)) {
      const std::string relative = fs::relative(file, source_root).generic_string();
      if (folder_of(layers, relative) != folder) continue; // a deeper folder's file
      for (const Include& inc : includes_of(file)) {
        const std::string where = relative + ":" + std::to_string(inc.line) + ": " + inc.path;
        // Comes before the quoted test below, so that SDL headers in angle brackets are caught
        // too.
        if (is_program_folder(folder)) {
          EXPECT_EQ(inc.path.find("SDL"), std::string::npos) << where;
        }
        if (!inc.quoted) continue;
        // Highway's headers are included by quotes, as Highway writes them;
        // images/ uses them for its vector conversions (docs/architecture.md).
        if (inc.path.rfind("hwy/", 0) == 0) continue;
        const std::string target = folder_of(layers, inc.path);
        // Quoted paths are resolved from the source root, so a bare "script.h" belongs to no
        // folder and fails.
        EXPECT_FALSE(target.empty()) << where << " (not a layered folder)";
        if (target.empty() || target == folder) continue;
        EXPECT_TRUE(uses.count(target))
            << where << " (" << folder << "/ may not use " << target << "/)";
      }
    }
  }
}

TEST(Boundary, ProgramSourcesIncludeThePoisonHeaderLast) {
  const auto layers = read_layers();
  int checked = 0;
  for (const auto& [folder, uses] : layers) {
    if (!is_program_folder(folder) || folder == "device") continue;
    for (const fs::path& file : sources_below(source_root / folder)) {
      if (file.extension() != ".cpp") continue;
      const auto incs = includes_of(file);
      // Has to be an ASSERT, because back() on an empty vector is undefined.
      ASSERT_FALSE(incs.empty()) << file;
      EXPECT_EQ(incs.back().path, "device/forbidden.h") << file;
      ++checked;
    }
  }
  EXPECT_GT(checked, 10);
}

} // namespace
