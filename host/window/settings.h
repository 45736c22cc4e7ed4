// The window settings a user changed in the window (scale, aspect, tint,
// fullscreen, position), kept between runs in a small "key=value" text
// file: $XDG_CONFIG_HOME/vistrell/settings, else ~/.config/vistrell/settings.
#pragma once
#include "host/host_only.h"

#include <filesystem>
#include <optional>
#include <string>

#include "host/common/user_folders.h"
#include "host/window/window_options.h"

namespace vistrell::host {

struct WindowSettings {
  std::optional<int> scale; // 1-16
  std::optional<Aspect> aspect;
  std::optional<Tint> tint;
  std::optional<bool> fullscreen;
  std::optional<int> x, y; // the window's place on the desktop, both or neither
  bool operator==(const WindowSettings&) const = default;
};

// The file's place; nullopt when neither XDG_CONFIG_HOME (an absolute path)
// nor HOME is set. Inline, so that the launcher, which loads the window as
// a module, can name it without linking the window.
inline std::optional<std::filesystem::path> default_settings_file() {
  const auto config = user_config_folder();
  if (!config) return std::nullopt;
  return *config / "vistrell" / "settings";
}

// The settings as text, one "key=value" a line, only those that are set.
std::string settings_text(const WindowSettings& settings);
// Reads "key=value" lines; "#" comments, blank lines, unknown keys and bad
// values are passed over (a file from a later version stays usable).
WindowSettings parse_settings(std::string_view text);

// A missing file is no settings. Anything else that cannot be read: false
// and one line in *error.
bool read_settings(const std::filesystem::path& file, WindowSettings* settings, std::string* error);
// Writes the file in one step, making its folder; false and one line in *error.
bool write_settings(const std::filesystem::path& file, const WindowSettings& settings,
                    std::string* error);

} // namespace vistrell::host
