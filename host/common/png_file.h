// Pictures of the panel for snapshots and tests: 8-bit greyscale PNG files
// through libpng, and the raw screen bytes.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vistrell::host {

// Grey value of a 2-bit level: 0 -> 255 (white), 1 -> 170, 2 -> 85, 3 -> 0.
uint8_t grey_of_level(uint8_t level);

// The visible 640 x 240 pixels of a 61440-byte screen as a greyscale PNG.
bool write_panel_png(const std::filesystem::path& path, const uint8_t* screen, std::string* error);
// The raw 61440 bytes of a screen.
bool write_panel_bin(const std::filesystem::path& path, const uint8_t* screen, std::string* error);
// Any width x height image of 8-bit grey pixels, rows top first, no padding.
// Width and height must be 1 .. 65535.
bool write_png_grey(const std::filesystem::path& path, const uint8_t* pixels, int width, int height,
                    std::string* error);

} // namespace vistrell::host
