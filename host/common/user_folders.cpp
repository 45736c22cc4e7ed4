/*
 * Picks a base folder from the environment and returns its path without creating or checking it.
 */
#include "host/common/user_folders.h"

#include <cstdlib>

namespace vistrell::host {
namespace {

std::optional<std::filesystem::path> user_folder(const char* variable, const char* below_home) {
  // An empty or relative value fails the '/' test and falls through to HOME, so the result doesn't
  // hang on the working directory.
  if (const char* xdg = std::getenv(variable); xdg && *xdg == '/')
    return std::filesystem::path(xdg);
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / below_home;
  return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> user_config_folder() {
  return user_folder("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> user_state_folder() {
  return user_folder("XDG_STATE_HOME", ".local/state");
}

std::optional<std::filesystem::path> user_cache_folder() {
  return user_folder("XDG_CACHE_HOME", ".cache");
}

} // namespace vistrell::host
