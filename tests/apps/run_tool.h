// Runs a built tool of apps/ with arguments and collects its exit status,
// standard output and standard error, through files in a temp folder.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tool_test {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline ToolRun run_tool(const std::string& tool, const std::vector<std::string>& args,
                        const std::filesystem::path& folder) {
  std::string command = quoted(std::string(VISTRELL_BINARY_DIR) + "/apps/" + tool);
  for (const std::string& a : args) command += " " + quoted(a);
  const auto out = folder / "stdout.txt";
  const auto err = folder / "stderr.txt";
  command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
  const int raw = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = slurp(out);
  run.err = slurp(err);
  return run;
}

} // namespace tool_test
