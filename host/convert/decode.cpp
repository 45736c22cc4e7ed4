#include "host/convert/decode.h"

#include <cstring>
#include <memory>
#include <stb_image.h>
#include <webp/decode.h>
#ifdef VISTRELL_HAVE_SDL_BMP
#include <SDL.h>
#endif

namespace vistrell::convert {
namespace {

bool starts(std::span<const uint8_t> bytes, std::string_view with, std::size_t at = 0) {
  return bytes.size() >= at + with.size() &&
         std::memcmp(bytes.data() + at, with.data(), with.size()) == 0;
}

std::string too_large(int64_t width, int64_t height) {
  return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, more than the converter decodes";
}

bool size_ok(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width * height <= max_decoded_pixels;
}

Decoded with_stb(std::span<const uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
    return {std::nullopt, "the file is too large"};
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
    return {std::nullopt, std::string("cannot be decoded (") + stbi_failure_reason() + ")"};
  }
  if (!size_ok(width, height)) return {std::nullopt, too_large(width, height)};
  // GIF: stbi_load gives the first frame.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, 4), stbi_image_free);
  if (!pixels)
    return {std::nullopt, std::string("cannot be decoded (") + stbi_failure_reason() + ")"};
  RgbaImage image{width, height, {}};
  image.pixels.assign(pixels.get(), pixels.get() + int64_t{width} * height * 4);
  return {std::move(image), ""};
}

Decoded with_webp(std::span<const uint8_t> bytes) {
  int width = 0;
  int height = 0;
  if (WebPGetInfo(bytes.data(), bytes.size(), &width, &height) == 0) {
    return {std::nullopt, "cannot be decoded (not a WebP picture libwebp reads)"};
  }
  if (!size_ok(width, height)) return {std::nullopt, too_large(width, height)};
  std::unique_ptr<uint8_t, void (*)(void*)> pixels(
      WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height), WebPFree);
  if (!pixels) return {std::nullopt, "cannot be decoded (a damaged WebP file)"};
  RgbaImage image{width, height, {}};
  image.pixels.assign(pixels.get(), pixels.get() + int64_t{width} * height * 4);
  return {std::move(image), ""};
}

#ifdef VISTRELL_HAVE_SDL_BMP
// SDL2's BMP reader, which also reads run-length rows. The header's size
// is looked at first so that no huge surface is made for a small file.
std::optional<RgbaImage> with_sdl_bmp(std::span<const uint8_t> bytes) {
  if (bytes.size() < 26 || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  const auto le32 = [&](std::size_t at) {
    return static_cast<int32_t>(uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 |
                                uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24);
  };
  const int64_t width = le32(18);
  const int64_t height = le32(22);
  if (!size_ok(width, height < 0 ? -height : height)) return std::nullopt;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (rw == nullptr) return std::nullopt;
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> loaded(SDL_LoadBMP_RW(rw, 1),
                                                              SDL_FreeSurface);
  if (!loaded) return std::nullopt;
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(
      SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
  if (!rgba) return std::nullopt;
  RgbaImage image{rgba->w, rgba->h, {}};
  image.pixels.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row =
        static_cast<const uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
    std::memcpy(&image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->w) * 4],
                row, static_cast<std::size_t>(rgba->w) * 4);
  }
  return image;
}
#endif

} // namespace

PictureFormat format_of(std::span<const uint8_t> bytes) {
  if (starts(bytes, "\x89PNG\r\n\x1a\n")) return PictureFormat::png;
  if (starts(bytes, "\xFF\xD8\xFF")) return PictureFormat::jpeg;
  if (starts(bytes, "GIF87a") || starts(bytes, "GIF89a")) return PictureFormat::gif;
  if (starts(bytes, "BM")) return PictureFormat::bmp;
  if (starts(bytes, "RIFF") && starts(bytes, "WEBP", 8)) return PictureFormat::webp;
  return PictureFormat::unknown;
}

std::string_view format_name(PictureFormat format) {
  switch (format) {
  case PictureFormat::png:
    return "PNG";
  case PictureFormat::jpeg:
    return "JPEG";
  case PictureFormat::gif:
    return "GIF";
  case PictureFormat::bmp:
    return "BMP";
  case PictureFormat::webp:
    return "WebP";
  case PictureFormat::unknown:
    break;
  }
  return "unknown";
}

Decoded decode_picture(std::span<const uint8_t> bytes) {
  const PictureFormat format = format_of(bytes);
  switch (format) {
  case PictureFormat::unknown:
    return {std::nullopt,
            "not a picture the converter reads (PNG, JPEG, GIF, BMP, WebP, or MGB by its name)"};
  case PictureFormat::webp:
    return with_webp(bytes);
  case PictureFormat::bmp: {
    Decoded decoded = with_stb(bytes);
#ifdef VISTRELL_HAVE_SDL_BMP
    // stb_image does not read run-length rows; SDL2's reader does.
    if (!decoded.image) {
      if (auto image = with_sdl_bmp(bytes)) return {std::move(image), ""};
    }
#endif
    return decoded;
  }
  default:
    return with_stb(bytes);
  }
}

} // namespace vistrell::convert
