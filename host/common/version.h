// The version of this build: the CMake project's version, set once in the
// top CMakeLists.txt and shown by every program's --version.
#pragma once
#include "host/host_only.h"

#include <string>
#include <string_view>

namespace vistrell::host {

// "1.0" and the like.
std::string_view version();

// The line --version prints: "PROGRAM VERSION" and a line end.
std::string version_line(std::string_view program);

} // namespace vistrell::host
