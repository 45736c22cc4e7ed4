// Keeps the libraries under the window from talking on the user's
// terminal: SDL's log, ALSA's error lines, and the lines of display drivers
// tried where the environment has no display of theirs. vistrell's own
// messages say what matters, once, in plain words.
#pragma once
#include "host/host_only.h"

#include <string>

namespace vistrell::host {

// Silences SDL's log and, when the audio library is in the process, ALSA's
// error handler. Safe to call again (after SDL has loaded its audio library).
void quiet_libraries();

// The video drivers SDL may try, as SDL_VIDEODRIVER writes them: the
// user's own SDL_VIDEODRIVER when set, else "wayland" when WAYLAND_DISPLAY
// (or a wayland-0 socket in XDG_RUNTIME_DIR) is there and "x11" when
// DISPLAY is. Empty: no display to open a window on.
std::string video_drivers_to_try();

} // namespace vistrell::host
