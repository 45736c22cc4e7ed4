/*
 * Locates the demo's files: drive A: and the tour lie under the built-in library folder, drive D:
 * under the user's state folder. Only demo_drive_d_folder creates anything.
 */
#include "host/cli/demo_drives.h"

#include <cstdlib>

#include "host/common/user_folders.h"
#include "host/library/bitmap_library.h"

namespace vistrell::host {

std::filesystem::path demo_drive_a_folder() { return builtin_library_folder() / "demo" / "A"; }

std::filesystem::path demo_tour_file() { return builtin_library_folder() / "demo" / "tour.events"; }

std::optional<std::filesystem::path> demo_drive_d_path() {
  const auto state = user_state_folder();
  if (!state) return std::nullopt;
  return *state / "vistrell" / "D";
}

std::optional<std::filesystem::path> demo_drive_d_folder(std::string* error) {
  const auto path = demo_drive_d_path();
  if (!path) {
    *error = "no folder for the demo's drive D: (neither XDG_STATE_HOME nor HOME is set)";
    return std::nullopt;
  }
  const auto& drive = *path;
  std::error_code ec;
  // Creates the drive folder as a parent of this one; folders already there are no error, so
  // repeated calls succeed.
  std::filesystem::create_directories(drive / "登録ｿﾌﾄ", ec);
  // Also catches a failure that left no usable drive folder.
  if (ec || !std::filesystem::is_directory(drive, ec)) {
    *error = "cannot make the demo's drive D: folder " + drive.string();
    return std::nullopt;
  }
  return drive;
}

} // namespace vistrell::host
