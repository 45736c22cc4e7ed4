// "Play a folder" on the page: what was dropped or chosen becomes drive D:.
// A folder laid out as a drive (it has DATA\VISTRELL\VISTRELL.TXT or
// DATA\受信BOX\VISTRELL.TXT) is D: as it is; scripts (.TXT) become movies of
// a list made for them; pictures become a slideshow, one picture a pause,
// Page Up/Down between them. PNG and JPEG arrive decoded by the page (a
// NAME.rgba beside each: "RGBA", u32 width, u32 height, the pixels) and
// are converted to MGB with the converter's grey and dithering.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vistrell::web {

enum class PlayKind { drive, scripts, slideshow };

// Lays out drive D: in `drive` from the files in `in`. Files already in
// `drive` (the memory file kept by the browser) stay as they are.
// std::nullopt with one line in *error when nothing in `in` can be played.
std::optional<PlayKind> lay_out_drive(const std::filesystem::path& in,
                                      const std::filesystem::path& drive, std::string* error);

} // namespace vistrell::web
