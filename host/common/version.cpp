/*
 * Joins a program's name with the version text fixed at build time.
 */
#include "host/common/version.h"

namespace vistrell::host {

std::string_view version() { return VISTRELL_VERSION; }

std::string version_line(std::string_view program) {
  return std::string(program) + " " + std::string(version()) + "\n";
}

} // namespace vistrell::host
