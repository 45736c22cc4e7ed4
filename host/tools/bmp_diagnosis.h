// Why the device would refuse a BMP file, told in words a movie maker can
// act on. The loader itself only answers "unusable"; the tools add this.
#pragma once
#include "host/host_only.h"

#include <filesystem>
#include <string>

namespace vistrell::host {

// A sentence naming what in the file's headers the device cannot show and
// how to write the picture instead; "" when the headers look usable (the
// file may still end early, which the loader reports by itself).
std::string bmp_refusal_reason(const std::filesystem::path& file);

} // namespace vistrell::host
