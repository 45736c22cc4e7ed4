// The built-in demo: drive A: is the demo folder made at build time, drive
// D: a folder of the user's own state, so that the memory file never lands
// in the installed demo.
#pragma once
#include "host/host_only.h"

#include <filesystem>
#include <optional>
#include <string>

#include "host/common/user_folders.h"

namespace vistrell::host {

// The demo's drive A: folder (<data dir>/demo/A, the data dir found as for
// the built-in library).
std::filesystem::path demo_drive_a_folder();
// The events of the demo tour used for a contact sheet of the demo.
std::filesystem::path demo_tour_file();
// The user's state and cache folders: $XDG_STATE_HOME (else
// ~/.local/state) and $XDG_CACHE_HOME (else ~/.cache); a variable counts
// only when it holds an absolute path. std::nullopt without HOME either.
// ${XDG_STATE_HOME:-$HOME/.local/state}/vistrell/D, whether it is there or
// not (nothing is made). std::nullopt without a state folder.
std::optional<std::filesystem::path> demo_drive_d_path();
// demo_drive_d_path(), created with its 登録ｿﾌﾄ folder. std::nullopt with a
// message when that fails.
std::optional<std::filesystem::path> demo_drive_d_folder(std::string* error);

} // namespace vistrell::host
