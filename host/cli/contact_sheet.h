// A contact sheet: panels taken during a run, shrunk to half size and laid
// out in a grid of one greyscale PNG.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrell::host {

class ContactSheet {
public:
  static constexpr int columns = 4;
  static constexpr int gap = 4;          // pixels between and around panels
  static constexpr int cell_width = 320; // half the panel
  static constexpr int cell_height = 120;

  // Adds the visible part of a 61440-byte screen.
  void add(const uint8_t* screen);
  std::size_t size() const { return frames_.size(); }
  // Grey pixels of the whole sheet (width() x height()); empty without frames.
  std::vector<uint8_t> compose() const;
  int width() const;
  int height() const;
  bool write(const std::filesystem::path& path, std::string* error) const;

private:
  std::vector<std::vector<uint8_t>> frames_; // cell_width x cell_height grey each
};

} // namespace vistrell::host
