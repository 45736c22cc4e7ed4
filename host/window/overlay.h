// The key list the window shows over the panel (the KEYS action, `?`): the
// guide of host/frontend/key_guide.h drawn with the host's font into a
// texture of its own, so the program's screen memory never changes.
#pragma once
#include "host/host_only.h"

#include <SDL.h>
#include <cstdint>
#include <string>
#include <vector>

#include "host/window/sdl_handles.h"

namespace vistrell::host {

class TextRenderer;

// The guide's lines as the overlay shows them (80 columns).
std::vector<std::string> overlay_lines();

// The overlay's picture: 640 x 240 ARGB pixels, the lines in white on a
// nearly opaque black band around them, clear everywhere else.
std::vector<uint32_t> overlay_pixels(const TextRenderer& text,
                                     const std::vector<std::string>& lines);

class KeyOverlay {
public:
  // Makes the texture on first use; false when it cannot be made.
  bool show(SDL_Renderer* renderer, const TextRenderer& text);
  void hide() { shown_ = false; }
  bool shown() const { return shown_; }
  // Draws the overlay over the whole of the renderer's logical area.
  void render(SDL_Renderer* renderer) const;

private:
  SdlTexturePtr texture_;
  bool shown_ = false;
};

} // namespace vistrell::host
