// From the device's grey to its four levels, with or without dithering.
#pragma once
#include "host/host_only.h"

#include <optional>
#include <string_view>

#include "host/convert/image.h"

namespace vistrell::convert {

enum class Dither { none, floyd_steinberg, atkinson, ordered };

// The name of a dithering on the command line, and back.
std::string_view dither_name(Dither dither);
std::optional<Dither> dither_named(std::string_view name);

// The levels of a grey picture. `none` gives each pixel the level the
// device itself gives its grey. The others work in the device's grey sum,
// each level standing for the shade the panel shows (level_shade_sum): the
// error diffusions spread what a pixel's level misses of its grey onto the
// pixels after it, the ordered one adds an 8 x 8 Bayer offset of less than
// half a level's step. A pixel whose grey is one of the shades has no error
// and no offset that reaches another level, so areas of the device's own
// levels stay flat whatever the dithering.
LevelImage levels_of(const GreyImage& grey, Dither dither);

} // namespace vistrell::convert
