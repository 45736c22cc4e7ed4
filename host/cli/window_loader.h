// Opens the desktop window through its module (host/window/window_module.h),
// loaded only now: a headless run never loads SDL.
#pragma once
#include "host/host_only.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/frontend/frontend.h"
#include "host/window/window_options.h"

namespace vistrell::host {

// Where the module is looked for, in order: beside the executable, the
// install's library folder relative to it, and the build tree it came from.
std::vector<std::filesystem::path> window_module_candidates();

// The window frontend from the first module found; nullptr with one line
// in *error when none is found, it does not load, or the window does not
// open. The module stays loaded for the rest of the process.
std::unique_ptr<Frontend> load_window_frontend(const WindowOptions& options, std::string* error);

} // namespace vistrell::host
