// How the program's own loader takes a picture file: whether the device
// shows it as it is, and the size it is stored with.
#pragma once

#include <filesystem>

#include "host/cli/play_this.h"

namespace vistrell::checker {

// Loads the file with the program's loader on a platform of its own (the
// file's folder as drive C:, a store reserved for it), and puts the
// loader's globals back as a fresh program finds them. No other platform
// may be installed meanwhile.
host::PictureVerdict loader_verdict(const std::filesystem::path& file);

} // namespace vistrell::checker
