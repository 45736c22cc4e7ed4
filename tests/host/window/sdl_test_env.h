// Every test of this folder runs SDL without a display or a sound card.
#pragma once

#include <cstdlib>

namespace vistrell::host::testing {

inline bool use_offscreen_sdl() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  // No GL behind the offscreen window's surface: Mesa's drivers would be
  // loaded and unloaded again, leaving allocations no tool can name.
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  return true;
}

inline const bool offscreen_sdl = use_offscreen_sdl();

} // namespace vistrell::host::testing
