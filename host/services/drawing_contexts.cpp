/*
 * Keeps numbered contexts in a map and draws rectangles and text with the attribute words stored
 * in them. A caller opens a context, changes words through swap, then draws; both drawing calls
 * turn colour words into grey levels at that moment. An unknown handle draws nothing.
 */
#include "host/services/drawing_contexts.h"

#include <optional>

#include "host/text/font.h"

namespace vistrell::host {

uint16_t DrawingContexts::open(uint16_t window) {
  if (contexts_.size() >= drawing_object_limit) return 0;
  // The size check above also ensures that a free handle exists, without which claim_handle would
  // loop forever.
  const uint16_t handle = claim_handle(contexts_, next_context_, 0x0200);
  contexts_.emplace(handle, Context{window, ContextAttributes{}});
  return handle;
}

void DrawingContexts::drop_window(uint16_t window) {
  std::erase_if(contexts_, [window](const auto& c) { return c.second.window == window; });
}

const ContextAttributes* DrawingContexts::attributes(uint16_t context) const {
  const auto it = contexts_.find(context);
  return it == contexts_.end() ? nullptr : &it->second.attributes;
}

uint16_t DrawingContexts::swap(uint16_t context, uint16_t ContextAttributes::*field,
                               uint16_t word) {
  const auto it = contexts_.find(context);
  if (it == contexts_.end()) return 0;
  const uint16_t previous = it->second.attributes.*field;
  it->second.attributes.*field = word;
  return previous;
}

void DrawingContexts::rect(uint16_t context, const int16_t* r) {
  const ContextAttributes* at = attributes(context);
  if (at == nullptr || r == nullptr || screen_ == nullptr) return;
  // -1 tells fill_rect to draw no outline: pen 0x0001 gives it, while the default pen 0 gives a
  // black one.
  const int outline = (at->pen & 0xFF) == pen_none ? -1 : grey_of_colour(at->pen);
  fill_rect(screen_, r[0], r[1], r[2], r[3], grey_of_colour(at->brush), outline);
}

void DrawingContexts::text_out(uint16_t context, int16_t x, int16_t y, std::string_view text) {
  const ContextAttributes* at = attributes(context);
  if (at == nullptr || text_ == nullptr || screen_ == nullptr) return;
  std::optional<uint8_t> paper;
  // The paper's grey comes from the brush word; the background word merely decides whether there
  // is a paper.
  if (at->background != background_transparent) paper = grey_of_colour(at->brush);
  text_->draw(screen_, x, y, text, grey_of_colour(at->text_colour), paper);
}

} // namespace vistrell::host
