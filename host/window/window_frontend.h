// The desktop window: the panel through SDL2 on the real clock, the user's
// keys, tones through SDL audio and the host's own shell screen during a
// hand-over.
#pragma once
#include "host/host_only.h"

#include <memory>
#include <string>

#include "host/frontend/frontend.h"
#include "host/window/window_options.h"

namespace vistrell::host {

// Opens the window (and audio, when there is any). nullptr with one line in
// *error when there is no display, SDL cannot start or the key-map file is
// bad ("keymap FILE:LINE: ..."). Only one window frontend lives at a time.
std::unique_ptr<Frontend> make_window_frontend(const WindowOptions& options, std::string* error);

} // namespace vistrell::host
