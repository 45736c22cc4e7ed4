// The desktop window as a module that the launcher loads only when a
// window is to be opened (libvistrell-window.so, built from this folder
// with SDL2 inside), so that a headless run, the tools and the tests never
// load SDL or the desktop's libraries. This header names the module's one
// entry; it needs no SDL.
#pragma once
#include "host/host_only.h"

#include <cstddef>
#include <string>

#include "host/frontend/frontend.h"
#include "host/window/window_options.h"

namespace vistrell::host {

// The module's file name, and the name of its entry.
inline constexpr const char* window_module_file = "libvistrell-window.so";
inline constexpr const char* window_module_entry = "vistrell_open_window_frontend_v1";

// What the launcher and the module must agree on; a module built from
// other headers refuses to open.
struct WindowModuleAbi {
  std::size_t options_bytes = sizeof(WindowOptions);
  std::size_t state_bytes = sizeof(QueueState);
  std::size_t context_bytes = sizeof(KeyContext);
  bool operator==(const WindowModuleAbi&) const = default;
};

// The entry: make_window_frontend of window_frontend.h; the caller owns the
// frontend (delete it through Frontend's virtual destructor) and keeps the
// module loaded while it lives. nullptr with one line in *error.
using WindowModuleOpen = Frontend* (*)(const WindowModuleAbi& abi, const WindowOptions& options,
                                       std::string* error);

} // namespace vistrell::host
