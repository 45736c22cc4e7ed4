// The movie checker: finds a movie as the program would and goes through
// everything it reaches (movie list, scripts, hotspot files, pictures),
// reading each file with the program's own scanners and loading each
// picture with the program's own loader, and reports where the device will
// do something other than what the text seems to say.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checker/findings.h"

namespace vistrell::checker {

struct CheckRequest {
  // --drive L=DIR, letters upper case, in the order given.
  std::vector<std::pair<char, std::filesystem::path>> drives;
  // The program's DOS path (UTF-8), as vistrell's --program.
  std::string program = "A:\\VISTR10.EXE";
  // A movie list, a script or a folder laid out as a drive; none: the list
  // the program finds on the drives (the built-in demo without drives).
  std::optional<std::filesystem::path> target;
};

// Checks the movie; the findings in the order the movie reaches them.
// std::nullopt with one line in *error for a request that cannot be
// carried out (a drive that cannot be mapped, a target that is not there).
std::optional<std::vector<Finding>> check_movie(const CheckRequest& request, std::string* error);

} // namespace vistrell::checker
