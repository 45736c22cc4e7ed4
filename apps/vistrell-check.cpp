// vistrell-check: checks a movie before it is played, and says for each
// problem the file and line and what the device will do.
//
//   vistrell-check [--drive L=DIR ...] [--program PATH] [--json] [LIST | SCRIPT | FOLDER]
//
// Exit status: 0 nothing to fix (notes at most), 1 problems found, 2 bad use.
#include <iostream>
#include <string>
#include <string_view>

#include "checker/movie_check.h"
#include "host/cli/options.h"
#include "host/common/version.h"

namespace {

// Turns the command line into a single check request, hands it to the checker and prints the
// findings one to a line, as text or as JSON. Arguments are read from left to right, and the first
// bad one ends the run before any checking starts. Findings go to stdout, while bad use and a
// checker that cannot run go to stderr with status 2. The exit status is gathered from the
// findings as they are printed.
const char usage[] =
    "usage: vistrell-check [--drive L=DIR ...] [--program PATH] [--json] [LIST | SCRIPT | FOLDER]\n"
    "Goes through a movie as the player would (its movie list, every script, hotspot\n"
    "file and picture it reaches, with the device's own readers and loader) and reports\n"
    "each problem as FILE:LINE:COLUMN: severity: what will happen [code].\n"
    "  --drive L=DIR    map drive L: to DIR (repeatable), as vistrell does\n"
    "  --program PATH   the program's DOS path (default A:\\VISTR10.EXE): decides the\n"
    "                   edition and whether drive A: is searched for the list\n"
    "  --json           one JSON object a line: file, line, column, severity, code, message\n"
    "  --version        the version\n"
    "  --help           this text\n"
    "  LIST             a movie list to check instead of the one the program finds\n"
    "  SCRIPT           one movie script, checked alone\n"
    "  FOLDER           a folder laid out as a drive (DATA/VISTRELL/VISTRELL.TXT), as D:\n"
    "Without LIST, SCRIPT, FOLDER or --drive the built-in demo is checked.\n"
    "Severities: error (fails, shows a status screen or stops the movie), warning (plays\n"
    "differently from how it looks), note.\n"
    "Exit status: 0 nothing to fix (notes at most), 1 problems found, 2 bad use.\n";

// Returns the status instead of exiting, so a caller in main reports and leaves in one return
// statement.
int bad_use(const std::string& message) {
  std::cerr << "vistrell-check: " << message << "\n";
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  vistrell::checker::CheckRequest request;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string_view option = arg;
    std::string_view value;
    bool has_value = false;
    // Only the first '=' splits the argument: --drive=L=DIR gives the option --drive and the value
    // L=DIR, with its own '=' kept.
    if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
      option = arg.substr(0, arg.find('='));
      value = arg.substr(arg.find('=') + 1);
      has_value = true;
    }
    // Fetches the value from after the '=' or else from the next argument. It moves the loop's own
    // i, so that argument is not read again as an option or target.
    const auto take = [&]() {
      if (has_value) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    if (option == "--help" || option == "-h") {
      std::cout << usage;
      return 0;
    } else if (option == "--version") {
      std::cout << vistrell::host::version_line("vistrell-check");
      return 0;
    } else if (option == "--json") {
      json = true;
    } else if (option == "--drive") {
      if (!take()) return bad_use("--drive needs L=DIR");
      // An empty string means the mapping was added; other text is the reason it was refused.
      if (const auto why = vistrell::host::add_drive_mapping(request.drives, value); !why.empty())
        return bad_use("--drive: " + why);
    } else if (option == "--program") {
      if (!take() || value.empty()) return bad_use("--program needs a path");
      request.program = std::string(value);
    } else if (arg.starts_with("-") && arg != "-") {
      // A lone "-" is let through and becomes the target.
      return bad_use("unknown option " + std::string(arg) + " (see --help)");
    } else if (request.target) {
      return bad_use("one LIST, SCRIPT or FOLDER at most");
    } else {
      request.target = std::string(arg);
    }
  }
  std::string error;
  const auto findings = vistrell::checker::check_movie(request, &error);
  // A missing result means the check could not be made; an empty list is a successful check and
  // ends with status 0.
  if (!findings) return bad_use(error);
  bool problems = false;
  for (const auto& f : *findings) {
    std::cout << (json ? vistrell::checker::format_json(f) : vistrell::checker::format_text(f))
              << "\n";
    // Once true this stays true, and the loop goes on so that later findings are still printed.
    problems = problems || vistrell::checker::is_problem(f);
  }
  return problems ? 1 : 0;
}
