#include "host/tools/bmp_diagnosis.h"

#include <array>
#include <cstdint>
#include <fstream>

namespace vistrell::host {
namespace {

constexpr const char* rewrite_hint =
    "save it as an uncompressed Windows BMP of 1, 4, 8 or 24 bits, e.g. "
    "'convert IN -compress none BMP3:OUT.BMP'";

uint32_t le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

} // namespace

std::string bmp_refusal_reason(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<uint8_t, 54> h{};
  in.read(reinterpret_cast<char*>(h.data()), static_cast<std::streamsize>(h.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got < 2 || h[0] != 'B' || h[1] != 'M') return "not a BMP file (no \"BM\" signature)";
  if (got < 18) return "the BMP headers are cut short";
  const uint32_t header_size = le(&h[14], 4);
  if (header_size == 12)
    return std::string("an OS/2 BMP (12-byte header); ") + rewrite_hint;
  if (header_size != 40 && header_size != 52 && header_size != 56 && header_size != 108 &&
      header_size != 124)
    return "a BMP header of " + std::to_string(header_size) + " bytes is not one the device reads; " +
           rewrite_hint;
  if (got < h.size()) return "the BMP headers are cut short";
  const uint16_t bits = static_cast<uint16_t>(le(&h[28], 2));
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
    return std::to_string(bits) + " bits per pixel; " + rewrite_hint;
  if (le(&h[30], 4) != 0)
    return "the pixel rows are compressed (compression " + std::to_string(le(&h[30], 4)) + "); " +
           rewrite_hint;
  const auto width = static_cast<int16_t>(le(&h[18], 2));
  const auto height = static_cast<int16_t>(le(&h[22], 2));
  if (height < 0) return std::string("the rows are stored top-down; ") + rewrite_hint;
  if (width <= 0 || height <= 0) return "the picture has no pixels (width or height 0)";
  return "";
}

} // namespace vistrell::host
