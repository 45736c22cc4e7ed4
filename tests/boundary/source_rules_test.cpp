// Every source file of the program keeps to the boundary: it includes
// device/forbidden.h as its last include and names neither host/ nor SDL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> program_sources() {
  std::vector<fs::path> out;
  for (const char* dir : {"frame", "player", "images", "display", "shell", "state"}) {
    const fs::path root = fs::path(VISTRELL_SOURCE_DIR) / dir;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h")
        out.push_back(entry.path());
  }
  return out;
}

} // namespace

TEST(Boundary, ProgramSourcesIncludeForbiddenLastAndNoPlatformInside) {
  const auto sources = program_sources();
  ASSERT_FALSE(sources.empty());
  for (const fs::path& path : sources) {
    std::ifstream in(path);
    std::string line, last_include;
    while (std::getline(in, line)) {
      if (line.rfind("#include", 0) == 0) {
        last_include = line;
        EXPECT_EQ(line.find("host/"), std::string::npos) << path << ": " << line;
        EXPECT_EQ(line.find("SDL"), std::string::npos) << path << ": " << line;
      }
    }
    if (path.extension() == ".cpp") {
      EXPECT_EQ(last_include, "#include \"device/forbidden.h\"") << path;
    }
  }
}
