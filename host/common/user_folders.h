// The user's own folders as the XDG base directories name them: where
// settings, state (the demo's drive D:, remembered slideshows) and the
// picture cache live. Each is nullopt when neither its XDG variable (an
// absolute path) nor HOME is set.
#pragma once
#include "host/host_only.h"

#include <filesystem>
#include <optional>

namespace vistrell::host {

std::optional<std::filesystem::path> user_config_folder(); // $XDG_CONFIG_HOME, ~/.config
std::optional<std::filesystem::path> user_state_folder();  // $XDG_STATE_HOME, ~/.local/state
std::optional<std::filesystem::path> user_cache_folder();  // $XDG_CACHE_HOME, ~/.cache

} // namespace vistrell::host
