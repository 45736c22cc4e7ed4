/*
 * Collects screens as half-size grey cells and lays them out in one greyscale picture. Adding a
 * screen averages each 2 x 2 block of pixels, stamps the time into the cell and appends it to the
 * stored frames. The sheet's width and height are computed from the number of frames at each call,
 * so they grow as frames are added. Writing composes the whole sheet anew and hands it to the PNG
 * writer with those same dimensions.
 */
#include "host/cli/contact_sheet.h"

#include <algorithm>
#include <string>

#include "device/geometry.h"
#include "host/common/png_file.h"
#include "host/common/seconds_text.h"

namespace vistrell::host {
namespace {

uint8_t level_at(const uint8_t* screen, int x, int y) { return screen_level_at(screen, x, y); }

// Digits, the point and "s" in 3 x 5 pixels, a row of three bits a line,
// the leftmost in the high bit.
struct Glyph {
  // Row value 6 is binary 110, so it lights the left and middle columns.
  char c;
  uint8_t rows[5];
};
constexpr Glyph glyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {'s', {0, 3, 6, 1, 6}},
};
constexpr int glyph_scale = 2;                 // each font pixel as 2 x 2
constexpr int glyph_advance = 4 * glyph_scale; // three columns and a gap
constexpr int label_margin = 2;

// Returns null for a character the font lacks; draw_label then leaves its place blank but still
// advances.
const Glyph* glyph_of(char c) {
  for (const Glyph& g : glyphs)
    if (g.c == c) return &g;
  return nullptr;
}

// White text on a black box at the bottom left of a cell.
void draw_label(std::vector<uint8_t>& cell, const std::string& text) {
  // Five characters give a box 5 * 8 + 4 = 44 pixels wide; its height is always 5 * 2 + 4 = 14, so
  // it starts at row 106 of 120.
  const int box_width = static_cast<int>(text.size()) * glyph_advance + 2 * label_margin;
  const int box_height = 5 * glyph_scale + 2 * label_margin;
  const int top = ContactSheet::cell_height - box_height;
  const auto at = [&](int x, int y) -> uint8_t& {
    return cell[static_cast<std::size_t>(y) * ContactSheet::cell_width +
                static_cast<std::size_t>(x)];
  };
  for (int y = top; y < ContactSheet::cell_height; ++y)
    for (int x = 0; x < box_width && x < ContactSheet::cell_width; ++x)
      at(x, y) = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = glyph_of(text[i]);
    if (g == nullptr) continue;
    const int left = label_margin + static_cast<int>(i) * glyph_advance;
    for (int row = 0; row < 5; ++row) {
      for (int col = 0; col < 3; ++col) {
        if ((g->rows[row] >> (2 - col) & 1) == 0) continue;
        for (int dy = 0; dy < glyph_scale; ++dy)
          for (int dx = 0; dx < glyph_scale; ++dx) {
            const int x = left + col * glyph_scale + dx;
            // A long label is cut at the right edge; without this test its pixels would run into
            // the next row of the cell.
            if (x < ContactSheet::cell_width)
              at(x, top + label_margin + row * glyph_scale + dy) = 255;
          }
      }
    }
  }
}

} // namespace

void ContactSheet::add(const uint8_t* screen, uint64_t t_ms) {
  std::vector<uint8_t> cell(static_cast<std::size_t>(cell_width) * cell_height);
  for (int y = 0; y < cell_height; ++y) {
    for (int x = 0; x < cell_width; ++x) {
      // Levels become greys before they are averaged, so the mean is taken in output brightness;
      // reading 2 x 2 per cell pixel covers 640 x 240 screen pixels.
      int sum = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx)
          sum += grey_of_level(level_at(screen, 2 * x + dx, 2 * y + dy));
      }
      cell[static_cast<std::size_t>(y) * cell_width + static_cast<std::size_t>(x)] =
          static_cast<uint8_t>(sum / 4);
    }
  }
  // Drawn after the shrink, so the digits keep their full size.
  draw_label(cell, seconds_text(t_ms) + "s");
  frames_.push_back(std::move(cell));
}

int ContactSheet::width() const {
  // A sheet with fewer than four frames is only as wide as they need: two give 2 * 324 + 4 = 652
  // pixels.
  const int cols = std::min(columns, static_cast<int>(frames_.size()));
  return cols * (cell_width + gap) + gap;
}

int ContactSheet::height() const {
  // Rounds up so that a part-filled last row counts: five frames take two rows, 2 * 124 + 4 = 252
  // pixels.
  const int rows = (static_cast<int>(frames_.size()) + columns - 1) / columns;
  return rows * (cell_height + gap) + gap;
}

std::vector<uint8_t> ContactSheet::compose() const {
  if (frames_.empty()) return {};
  const int w = width();
  // Dark grey 40 stays visible in the gaps and in unused places of the last row.
  std::vector<uint8_t> sheet(static_cast<std::size_t>(w) * static_cast<std::size_t>(height()), 40);
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    // Frames fill left to right, then down: index 5 lands at left 328, top 128.
    const int left = gap + static_cast<int>(i % columns) * (cell_width + gap);
    const int top = gap + static_cast<int>(i / columns) * (cell_height + gap);
    for (int y = 0; y < cell_height; ++y) {
      std::copy_n(frames_[i].begin() + static_cast<std::ptrdiff_t>(y) * cell_width, cell_width,
                  sheet.begin() + static_cast<std::ptrdiff_t>(top + y) * w + left);
    }
  }
  return sheet;
}

bool ContactSheet::write(const std::filesystem::path& path, std::string* error) const {
  // An empty sheet is refused here, before any file is written; error must not be null.
  if (frames_.empty()) {
    *error = "no panel was taken for the contact sheet";
    return false;
  }
  const auto pixels = compose();
  return write_png_grey(path, pixels.data(), width(), height(), error);
}

} // namespace vistrell::host
