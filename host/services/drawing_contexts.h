// The shell's drawing contexts: each belongs to a window and keeps its
// attribute words; rectangles and text are drawn through them.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <map>
#include <string_view>

#include "host/services/drawing.h"

namespace vistrell::host {

class TextRenderer;

class DrawingContexts {
public:
  // `screen`: the panel memory drawn on (nullptr: nothing is drawn);
  // `text`: the font of text_out (nullptr: no text is drawn).
  DrawingContexts(uint8_t* screen, const TextRenderer* text) : screen_(screen), text_(text) {}
  void set_text_renderer(const TextRenderer* text) { text_ = text; }

  // A new context of the window (0 beyond drawing_object_limit); the caller
  // checks that the window is live.
  uint16_t open(uint16_t window);
  void release(uint16_t context) { contexts_.erase(context); }
  // Releases every context of the window.
  void drop_window(uint16_t window);
  // The attribute words of a context, or nullptr.
  const ContextAttributes* attributes(uint16_t context) const;
  // Sets one attribute word; answers the word it replaces (0 for no context).
  uint16_t swap(uint16_t context, uint16_t ContextAttributes::*field, uint16_t word);

  // Fills the rectangle (left, top, right, bottom; inclusive) with the brush,
  // outlined in the pen's colour unless the pen is none.
  void rect(uint16_t context, const int16_t* corners);
  // Draws the text at (x, y) in the text colour, on the brush unless the
  // background mode is transparent.
  void text_out(uint16_t context, int16_t x, int16_t y, std::string_view text);

private:
  struct Context {
    uint16_t window;
    ContextAttributes attributes;
  };

  uint8_t* screen_;
  const TextRenderer* text_;
  std::map<uint16_t, Context> contexts_;
  uint16_t next_context_ = 0x0200;
};

} // namespace vistrell::host
