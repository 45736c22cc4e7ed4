#include "host/cli/contact_sheet.h"

#include <algorithm>

#include "host/common/png_file.h"

namespace vistrell::host {
namespace {

uint8_t level_at(const uint8_t* screen, int x, int y) {
  const uint8_t byte = screen[static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x / 4)];
  return static_cast<uint8_t>((byte >> (2 * (x % 4))) & 3);
}

} // namespace

void ContactSheet::add(const uint8_t* screen) {
  std::vector<uint8_t> cell(static_cast<std::size_t>(cell_width) * cell_height);
  for (int y = 0; y < cell_height; ++y) {
    for (int x = 0; x < cell_width; ++x) {
      int sum = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx)
          sum += grey_of_level(level_at(screen, 2 * x + dx, 2 * y + dy));
      }
      cell[static_cast<std::size_t>(y) * cell_width + static_cast<std::size_t>(x)] =
          static_cast<uint8_t>(sum / 4);
    }
  }
  frames_.push_back(std::move(cell));
}

int ContactSheet::width() const {
  const int cols = std::min(columns, static_cast<int>(frames_.size()));
  return cols * (cell_width + gap) + gap;
}

int ContactSheet::height() const {
  const int rows = (static_cast<int>(frames_.size()) + columns - 1) / columns;
  return rows * (cell_height + gap) + gap;
}

std::vector<uint8_t> ContactSheet::compose() const {
  if (frames_.empty()) return {};
  const int w = width();
  std::vector<uint8_t> sheet(static_cast<std::size_t>(w) * static_cast<std::size_t>(height()), 40);
  for (std::size_t i = 0; i < frames_.size(); ++i) {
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
  if (frames_.empty()) {
    *error = "no panel was taken for the contact sheet";
    return false;
  }
  const auto pixels = compose();
  return write_png_grey(path, pixels.data(), width(), height(), error);
}

} // namespace vistrell::host
