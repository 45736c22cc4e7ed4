/*
 * Builds no window: answers nullptr and, when `error` is given, the reason.
 */
#include "host/sdl/window_frontend.h"

namespace vistrell::host {

std::unique_ptr<Frontend> make_window_frontend(const WindowOptions& /*options*/, std::string* error) {
  if (error) *error = "window: not available yet";
  return nullptr;
}

}  // namespace vistrell::host
