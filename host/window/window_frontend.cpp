#include "host/window/window_frontend.h"

#include "host/window/key_map.h"
#include "host/window/sdl_window.h"

namespace vistrell::host {

std::unique_ptr<Frontend> make_window_frontend(const WindowOptions& options, std::string* error) {
  // The key map first: a bad file is the user's to fix, display or not.
  KeyMap keys;
  if (options.keymap && !keys.load(*options.keymap, error)) return nullptr;
  return WindowFrontend::open(options, std::move(keys), error);
}

} // namespace vistrell::host
