// The colours the panel's four levels are shown in: plain greys, or the
// greenish shades of a reflective panel. The window and the recordings
// use the same ones, so a recording looks as the window does.
#pragma once
#include "host/host_only.h"

#include <array>
#include <cstdint>

namespace vistrell::host {

using PanelColours = std::array<uint32_t, 4>; // 0xRRGGBB of levels 0 (white) .. 3 (black)

inline constexpr PanelColours grey_panel_colours = {0xFFFFFFu, 0xAAAAAAu, 0x555555u, 0x000000u};
// A reflective panel: greenish paper, dark olive ink.
inline constexpr PanelColours lcd_panel_colours = {0xC4CFA1u, 0x8B956Du, 0x4D533Cu, 0x1F2418u};

} // namespace vistrell::host
