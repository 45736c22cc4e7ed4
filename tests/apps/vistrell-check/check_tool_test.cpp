// vistrell-check as a movie maker runs it: what it is given (a folder, a
// list, a script, drives, nothing), its exit status and its two outputs.
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/apps/run_tool.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using tool_test::run_tool;

// A folder laid out as a drive, with a movie whose line 3 names a missing picture.
class CheckTool : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture and runs this before each test, so no test sees another's
  // drive. The list names M.TXT, which is not written here: each test supplies it through
  // script(). The software folder is made because the tool reports a problem when it is missing.
  void SetUp() override {
    drives_.write_lines('D', "DATA/VISTRELL/VISTRELL.TXT", {"D:\\DATA\\VISTRELL\\M\\M.TXT"});
    drives_.write('D', "DATA/VISTRELL/M/P.MGB", vistrell::test::one_level_mgb(640, 240, 1));
    fs::create_directories(drives_.drive('D') / vistrell::test::software_folder);
  }
  void script(const std::vector<std::string>& lines) {
    drives_.write_lines('D', "DATA/VISTRELL/M/M.TXT", lines);
  }
  std::string d() const { return drives_.drive('D').string(); }
  // The captured outputs land in the root folder, outside the drive being checked. Each run
  // overwrites them, but the returned ToolRun holds its own copies.
  tool_test::ToolRun run(const std::vector<std::string>& args) {
    return run_tool("vistrell-check", args, drives_.root());
  }

  vistrell::test::TempDrives drives_{"vistrell_check_tool"};
};

TEST_F(CheckTool, CleanMovieExitsZeroAndSaysNothing) {
  script({"P.MGB", "-k"});
  // Three ways to name the same drive: a bare folder, --drive with a separate value, and --drive=
  // in one word. The last adds --json, which must also print nothing when there is nothing to
  // report.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {d()}, {"--drive", "D=" + d()}, {"--drive=D=" + d(), "--json"}}) {
    const auto r = run(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

// Lines and columns count from 1, so the missing picture on the third script line is reported at
// 3:1. The report opens with the host's path of the script but names the picture by its device
// path.
TEST_F(CheckTool, ProblemsExitOneWithFileLineAndColumn) {
  script({"P.MGB", "-10", "NOPE.MGB x120", "-10"});
  const auto r = run({d()});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string file = (drives_.drive('D') / "DATA/VISTRELL/M/M.TXT").string();
  EXPECT_NE(r.out.find(file + ":3:1: error: the picture D:\\DATA\\VISTRELL\\M\\NOPE.MGB is not "
                              "found [picture-missing]\n"),
            std::string::npos)
      << r.out;
}

TEST_F(CheckTool, JsonIsOneObjectALine) {
  script({"P.MGB x120", "-700"});
  const auto r = run({"--json", d()});
  EXPECT_EQ(r.status, 1) << r.err;
  // regex_match has to cover the whole line, so stray text before or after the object fails. Line
  // and column may not start with 0, and the column may be left out.
  const std::regex object(
      R"re(\{"file":"[^"]+","line":[1-9][0-9]*(,"column":[1-9][0-9]*)?,"severity":"(error|warning|note)",)re"
      R"re("code":"[a-z0-9-]+","message":"([^"\\]|\\.)*"\})re");
  std::istringstream lines(r.out);
  std::string line;
  std::vector<std::string> codes;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_match(line, object)) << line;
    // The 8 is the length of "code":" with its quotes and colon. If that begins at 50 and the text
    // closing the value at 72, the code has 72 - 50 - 8 = 14 characters, as option-misread does.
    codes.push_back(line.substr(line.find("\"code\":\"") + 8,
                                line.find("\",\"message") - line.find("\"code\":\"") - 8));
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"option-misread", "wait-clamped"})) << r.out;
}

TEST_F(CheckTool, AScriptIsCheckedAloneAndAListAsNamed) {
  script({"GONE.MGB", "-k"});
  const auto alone = run({(drives_.drive('D') / "DATA/VISTRELL/M/M.TXT").string()});
  EXPECT_EQ(alone.status, 1);
  EXPECT_NE(alone.out.find("M.TXT:1:1: error:"), std::string::npos) << alone.out;
  EXPECT_EQ(alone.out.find("memory-folder"), std::string::npos) << alone.out;
  drives_.write_lines('D', "OTHER.TXT", {"D:\\DATA\\VISTRELL\\M\\M.TXT"});
  // The list names its movie by a D: path, so the drive is given along with it. Finding both codes
  // shows that a list reported as not used is still followed to its movie.
  const auto list = run({"--drive", "D=" + d(), (drives_.drive('D') / "OTHER.TXT").string()});
  EXPECT_EQ(list.status, 1);
  EXPECT_NE(list.out.find("[list-not-used]"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("[picture-missing]"), std::string::npos) << list.out;
}

TEST_F(CheckTool, BadUseExitsTwoWithOneLine) {
  // The movie itself has no problems, so the status of 2 can come only from the arguments.
  script({"P.MGB", "-k"});
  const std::vector<std::vector<std::string>> uses = {
      {"--frobnicate"},
      {d(), d()},
      {(drives_.root() / "nothing-here").string()},
      {drives_.root().string()}, // a folder not laid out as a drive
      {"--drive", "D"},
      {"--drive", "D=" + d(), "--drive", "d=" + d()},
      {"--drive", "D=" + d(), d()},
      {"--program"},
  };
  for (const auto& args : uses) {
    const auto r = run(args);
    EXPECT_EQ(r.status, 2) << args[0] << ": " << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("vistrell-check: ")) << r.err;
    // Exactly one line end: a usage text printed after the message would fail here.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST_F(CheckTool, HelpAndTheDemo) {
  const auto help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: vistrell-check")) << help.out;
  // With nothing given the built-in demo is checked, and it is clean (its
  // tour shows banding and spans on purpose: notes at most).
  const std::string state = (drives_.root() / "state").string();
  // run_tool cannot set environment variables, so the command is built by hand. XDG_STATE_HOME
  // points into the temporary folder to keep the run away from the user's own state, and both
  // outputs go to one file so that the searches below cover them together.
  const std::string command =
      "XDG_STATE_HOME=" + tool_test::quoted(state) + " " +
      tool_test::quoted(std::string(VISTRELL_BINARY_DIR) + "/apps/vistrell-check") + " >" +
      tool_test::quoted((drives_.root() / "demo.txt").string()) + " 2>&1";
  // WEXITSTATUS means something only after a normal exit, hence the WIFEXITED test before it.
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0)
      << tool_test::slurp(drives_.root() / "demo.txt");
  const std::string out = tool_test::slurp(drives_.root() / "demo.txt");
  EXPECT_EQ(out.find(": warning: "), std::string::npos) << out;
  EXPECT_EQ(out.find(": error: "), std::string::npos) << out;
}

TEST_F(CheckTool, MemoryFolderMissingGivesTheCommandThatMakesIt) {
  script({"P.MGB", "-k"});
  // Takes away the folder SetUp made; fs::remove deletes a directory only when it is empty.
  fs::remove(drives_.drive('D') / vistrell::test::software_folder);
  const auto r = run({d()});
  EXPECT_EQ(r.status, 1);
  const std::string mkdir =
      "mkdir -p '" + (drives_.drive('D') / vistrell::test::software_folder).string() + "'";
  EXPECT_NE(r.out.find(mkdir), std::string::npos) << r.out;
  // Runs the very text just found in the report, so the advice is proved to work as printed. The
  // clean second check then shows that the folder was the only problem.
  EXPECT_EQ(std::system((mkdir + " 2>/dev/null").c_str()), 0);
  EXPECT_EQ(run({d()}).status, 0);
}

} // namespace
