/*
 * Reduces a picture of grey sums (0 to 25500) to levels 0 to 3. levels_of picks the way: error
 * diffusion driven by a table of shares, a fixed 8 x 8 offset pattern, or the device's own
 * thresholds. The first two round to the nearest shade shown, while the plain way uses
 * device_level, so their cut-offs differ. The input is left unchanged.
 */
#include "host/convert/dither.h"

#include <array>
#include <cstddef>
#include <span>

#include "host/convert/grey.h"

namespace vistrell::convert {
namespace {

struct Named {
  Dither dither;
  std::string_view name;
};
// Serves both directions of the name lookup; a dithering without an entry here would get an empty
// name and couldn't be chosen by name.
constexpr Named names[] = {{Dither::none, "none"},
                           {Dither::floyd_steinberg, "floyd-steinberg"},
                           {Dither::atkinson, "atkinson"},
                           {Dither::ordered, "ordered"}};

// One share of a pixel's error: to the pixel dx across and dy down.
struct Share {
  int dx;
  int dy;
  float weight;
};
constexpr Share floyd_steinberg[] = {
    {1, 0, 7.0f / 16}, {-1, 1, 3.0f / 16}, {0, 1, 5.0f / 16}, {1, 1, 1.0f / 16}};
// Atkinson passes on three quarters of the error, which keeps contrast.
constexpr Share atkinson[] = {{1, 0, 1.0f / 8}, {2, 0, 1.0f / 8}, {-1, 1, 1.0f / 8},
                              {0, 1, 1.0f / 8}, {1, 1, 1.0f / 8}, {0, 2, 1.0f / 8}};

constexpr float level_step = 8500.0f; // sum between neighbouring shades

// The level whose shade is nearest to `sum`.
uint8_t nearest_level(float sum) {
  // The limits lie half way between shades, as (25500 + 17000) / 2 = 21250; a sum exactly half way
  // takes the lighter one.
  if (sum >= 21250.0f) return 0;
  if (sum >= 12750.0f) return 1;
  if (sum >= 4250.0f) return 2;
  return 3;
}

// The 8 x 8 Bayer matrix: each entry 0-63 once, neighbours far apart.
constexpr std::array<std::array<uint8_t, 8>, 8> make_bayer() {
  std::array<std::array<uint8_t, 8>, 8> m{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      int v = 0;
      for (int bit = 0; bit < 3; ++bit) {
        const int xb = (x >> bit) & 1;
        const int yb = (y >> bit) & 1;
        // The lowest bits of x and y land in the highest bits of v, which drives neighbours apart:
        // (0,0) gives 0, (1,0) 32, (0,1) 48 and (1,1) 16.
        v |= ((xb ^ yb) << (2 * (2 - bit) + 1)) | (yb << (2 * (2 - bit)));
      }
      m[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = static_cast<uint8_t>(v);
    }
  }
  return m;
}
constexpr auto bayer = make_bayer();

LevelImage diffuse(const GreyImage& grey, std::span<const Share> shares) {
  LevelImage out{grey.width, grey.height, std::vector<uint8_t>(grey.sums.size())};
  // A working copy, since errors are added to pixels still to come.
  std::vector<float> work = grey.sums;
  const auto index = [&](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(grey.width) +
           static_cast<std::size_t>(x);
  };
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) {
      const float value = work[index(x, y)];
      const uint8_t level = nearest_level(value);
      out.levels[index(x, y)] = level;
      // A sum of 20000 becomes level 1 (17000) and leaves 3000; with Floyd-Steinberg the pixel to
      // the right gets 7/16 of it, 1312.5.
      const float error = value - level_shade_sum[level];
      if (error == 0.0f) continue;
      for (const Share& s : shares) {
        const int nx = x + s.dx;
        const int ny = y + s.dy;
        // Shares that fall outside the picture are dropped. ny needs no lower test, as no share
        // points upwards.
        if (nx < 0 || nx >= grey.width || ny >= grey.height) continue;
        work[index(nx, ny)] += error * s.weight;
      }
    }
  }
  return out;
}

LevelImage ordered(const GreyImage& grey) {
  LevelImage out{grey.width, grey.height, std::vector<uint8_t>(grey.sums.size())};
  std::size_t i = 0;
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x, ++i) {
      const float rank = bayer[static_cast<std::size_t>(y % 8)][static_cast<std::size_t>(x % 8)];
      // Ranks 0 and 63 give about -4184 and +4184, just short of the 4250 between a shade and its
      // limit, so an exact shade keeps its level.
      const float offset = ((rank + 0.5f) / 64.0f - 0.5f) * level_step; // within +-63/128 of a step
      out.levels[i] = nearest_level(grey.sums[i] + offset);
    }
  }
  return out;
}

} // namespace

std::string_view dither_name(Dither dither) {
  for (const Named& n : names) {
    if (n.dither == dither) return n.name;
  }
  return "";
}

std::optional<Dither> dither_named(std::string_view name) {
  for (const Named& n : names) {
    if (n.name == name) return n.dither;
  }
  return std::nullopt;
}

LevelImage levels_of(const GreyImage& grey, Dither dither) {
  switch (dither) {
  case Dither::floyd_steinberg:
    return diffuse(grey, floyd_steinberg);
  case Dither::atkinson:
    return diffuse(grey, atkinson);
  case Dither::ordered:
    return ordered(grey);
  case Dither::none:
    break;
  }
  // A sum of 7000 is black here, being below 8000, though nearest_level would call it dark grey.
  LevelImage out{grey.width, grey.height, std::vector<uint8_t>(grey.sums.size())};
  for (std::size_t i = 0; i < grey.sums.size(); ++i)
    out.levels[i] = device_level(grey.sums[i]);
  return out;
}

} // namespace vistrell::convert
