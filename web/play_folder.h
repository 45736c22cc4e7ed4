// "Play a folder" on the page: what was dropped or chosen becomes drive D:.
// A folder laid out as a drive (it has DATA\VISTRELL\VISTRELL.TXT or
// DATA\受信BOX\VISTRELL.TXT) is D: as it is; scripts (.TXT) become movies of
// a list made for them; pictures become a slideshow, one picture a pause,
// Page Up/Down between them. PNG, JPEG and BMP arrive decoded by the page
// (a NAME.rgba beside each: "RGBA", u32 width, u32 height, the pixels) and
// are converted to MGB with the converter's grey and dithering; a BMP the
// device shows as it is is used as it is instead.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vistrell::web {

enum class PlayKind { drive, scripts, slideshow };

// Whether the device shows a picture file whole as it is (its loader takes
// it and the store keeps all of it).
using ShowsAsItIs = std::function<bool(const std::filesystem::path& file)>;

// Lays out drive D: in `drive` from the files in `in`. Files already in
// `drive` (the memory file kept by the browser) stay as they are.
// std::nullopt with one line in *error when nothing in `in` can be played.
std::optional<PlayKind> lay_out_drive(const std::filesystem::path& in,
                                      const std::filesystem::path& drive, std::string* error,
                                      const ShowsAsItIs& shows_as_it_is);

} // namespace vistrell::web
