/*
 * Builds the key list's picture once and lays it over the panel. On first use show() makes the
 * texture from overlay_pixels(), which draws the guide's lines into a scratch screen and maps its
 * levels to colours; later calls only set the shown flag. render() copies the texture while that
 * flag is set, so it must run after the panel has been drawn.
 */
#include "host/window/overlay.h"

#include <algorithm>

#include "host/frontend/key_guide.h"
#include "host/platform/screen_memory.h"
#include "host/text/font.h"

namespace vistrell::host {
namespace {

constexpr int columns = screen_width / 8;
constexpr uint32_t ink = 0xFFFFFFFFu;   // white
constexpr uint32_t paper = 0xE0000000u; // black, the panel faintly behind it

} // namespace

std::vector<std::string> overlay_lines() { return key_guide_text(30, columns); }

std::vector<uint32_t> overlay_pixels(const TextRenderer& text,
                                     const std::vector<std::string>& lines) {
  // The text goes into a screen of its own (level 3 where the band is, 0
  // for ink), which is then turned into colours with alpha.
  ScreenMemory canvas;
  canvas.fill(0xFF);
  // Lines that do not fit the screen's height are left out, which keeps top from going negative.
  const int rows =
      std::min<int>(static_cast<int>(lines.size()), screen_height / TextRenderer::cell_height);
  const int band = rows * TextRenderer::cell_height;
  const int top = (screen_height - band) / 2;
  for (int i = 0; i < rows; ++i)
    text.draw(canvas.data(), 0, top + i * TextRenderer::cell_height,
              lines[static_cast<std::size_t>(i)], 0, std::nullopt);
  std::vector<uint32_t> pixels(static_cast<std::size_t>(screen_width) * screen_height, 0);
  // Four rows of margin go above and below the text, cut at the screen's edges; pixels outside
  // stay 0, fully clear.
  for (int y = std::max(0, top - 4); y < std::min(screen_height, top + band + 4); ++y)
    for (int x = 0; x < screen_width; ++x)
      pixels[static_cast<std::size_t>(y * screen_width + x)] =
          level_at(canvas.data(), x, y) == 0 ? ink : paper;
  return pixels;
}

bool KeyOverlay::show(SDL_Renderer* renderer, const TextRenderer& text) {
  if (!texture_) {
    texture_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                     screen_width, screen_height));
    // A failure leaves texture_ empty, so the next call tries again.
    if (!texture_) return false;
    const auto pixels = overlay_pixels(text, overlay_lines());
    SDL_UpdateTexture(texture_.get(), nullptr, pixels.data(), screen_width * 4);
    SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_BLEND);
  }
  shown_ = true;
  return true;
}

void KeyOverlay::render(SDL_Renderer* renderer) const {
  if (shown_ && texture_) SDL_RenderCopy(renderer, texture_.get(), nullptr, nullptr);
}

} // namespace vistrell::host
