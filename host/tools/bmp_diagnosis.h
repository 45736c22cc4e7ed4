// Why the device refused a picture, told in words a movie maker can act
// on: the loader records a reason code (load_refusal) beside its result,
// and this table gives each code its cause and its fix.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vistrell::host {

// One line for a picture_refusal code (device/picture_refusal.h): the cause, then how
// to save the picture instead. "" for REFUSED_NOTHING and for codes the
// table does not know.
std::string refusal_sentence(uint8_t reason);

// The size a picture file's header gives, as the loader takes it: the
// 32-bit width and height of a BMP, the 16-bit ones of an MGB (a name
// ending ".mgb" in any case). nullopt when the header cannot be read.
struct PictureSize {
  int64_t width;
  int64_t height;
};
std::optional<PictureSize> picture_file_size(const std::filesystem::path& file);

} // namespace vistrell::host
