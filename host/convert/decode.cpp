/*
 * Turns the bytes of a picture file into RGBA pixels, or into a one-line reason why not. The
 * leading bytes alone choose the decoder: WebP goes to libwebp, the other known formats to
 * stb_image, and a BMP that stb_image refuses gets a second try with SDL2 where that is built in.
 * Each decoder route reads the size from the header and checks it before decoding, so a small file
 * can't demand a huge buffer. The library's pixels are then copied into the image's own vector and
 * released.
 */
#include "host/convert/decode.h"

#include <cstring>
#include <memory>
#include <stb_image.h>
#include <webp/decode.h>

#include "device/arith.h"
#ifdef VISTRELL_HAVE_SDL_BMP
#include <SDL.h>
#include <dlfcn.h>
#endif

namespace vistrell::convert {
namespace {

// The length is tested first, so a short or empty file simply doesn't match and memcmp stays
// within the bytes.
bool starts(std::span<const uint8_t> bytes, std::string_view with, std::size_t at = 0) {
  return bytes.size() >= at + with.size() &&
         std::memcmp(bytes.data() + at, with.data(), with.size()) == 0;
}

std::string too_large(int64_t width, int64_t height) {
  return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, more than the converter decodes";
}

// The product is taken in 64 bits, where two sizes that came from int can't overflow. 16384 x
// 16384 is exactly the limit of 268435456 and passes; one more column is refused.
bool size_ok(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width * height <= max_decoded_pixels;
}

Decoded with_stb(std::span<const uint8_t> bytes) {
  // stb_image takes the length as an int, so a larger file has to be refused before the cast.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
    return {std::nullopt, "the file is too large"};
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // Reads only the header; no pixels are allocated until the size has passed.
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
    return {std::nullopt, std::string("cannot be decoded (") + stbi_failure_reason() + ")"};
  }
  // stb_image's look at a top-down BMP tells its height as stored, below
  // zero; its loader turns the rows the right way up.
  if (height < 0) height = -height;
  if (!size_ok(width, height)) return {std::nullopt, too_large(width, height)};
  // GIF: stbi_load gives the first frame.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, 4), stbi_image_free);
  if (!pixels)
    return {std::nullopt, std::string("cannot be decoded (") + stbi_failure_reason() + ")"};
  RgbaImage image{width, height, {}};
  // The 4 matches the channel count asked of the loader. `channels` tells what the file held, not
  // what the buffer holds, so it must not be used for this length.
  image.pixels.assign(pixels.get(), pixels.get() + int64_t{width} * height * 4);
  return {std::move(image), ""};
}

Decoded with_webp(std::span<const uint8_t> bytes) {
  int width = 0;
  int height = 0;
  // Looks at the header only, so that the size can be checked before WebPDecodeRGBA allocates the
  // pixels.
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
// The four functions of SDL2 its BMP reader needs, taken from the library
// when a run-length BMP first comes: linking SDL2 would load it (and bind
// it) in every program that can convert a picture, vistrell among them,
// though almost none ever meets such a file.
struct SdlBmpReader {
  decltype(&SDL_RWFromConstMem) from_memory = nullptr;
  decltype(&SDL_LoadBMP_RW) load_bmp = nullptr;
  decltype(&SDL_ConvertSurfaceFormat) convert = nullptr;
  decltype(&SDL_FreeSurface) free_surface = nullptr;

  // The reader, or nullptr when SDL2 is not installed.
  static const SdlBmpReader* get() {
    // A local static is set up once, even with several threads, so the library is looked for a
    // single time. A failure is remembered too: later calls get nullptr without another try.
    static const SdlBmpReader* reader = []() -> const SdlBmpReader* {
      // The handle is never closed, because the function pointers taken from it must stay valid
      // until the program ends.
      void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
      if (library == nullptr) return nullptr;
      // Static because its address outlives the lambda.
      static SdlBmpReader r;
      r.from_memory =
          reinterpret_cast<decltype(r.from_memory)>(::dlsym(library, "SDL_RWFromConstMem"));
      r.load_bmp = reinterpret_cast<decltype(r.load_bmp)>(::dlsym(library, "SDL_LoadBMP_RW"));
      r.convert =
          reinterpret_cast<decltype(r.convert)>(::dlsym(library, "SDL_ConvertSurfaceFormat"));
      r.free_surface =
          reinterpret_cast<decltype(r.free_surface)>(::dlsym(library, "SDL_FreeSurface"));
      // All four or nothing, so users of the reader need not test each pointer.
      if (!r.from_memory || !r.load_bmp || !r.convert || !r.free_surface) return nullptr;
      return &r;
    }();
    return reader;
  }
};

// SDL2's BMP reader, which also reads run-length rows. The header's size
// is looked at first so that no huge surface is made for a small file.
std::optional<RgbaImage> with_sdl_bmp(std::span<const uint8_t> bytes) {
  // 26 bytes is the least that holds both sizes read below: the height starts at 22 and takes four
  // bytes. The upper bound is for the cast to int.
  if (bytes.size() < 26 || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  const SdlBmpReader* sdl = SdlBmpReader::get();
  if (sdl == nullptr) return std::nullopt;
  // Signed, since a top-down BMP stores its height below zero.
  const auto le32 = [&](std::size_t at) { return static_cast<int32_t>(read_le32(&bytes[at])); };
  const int64_t width = le32(18);
  const int64_t height = le32(22);
  if (!size_ok(width, height < 0 ? -height : height)) return std::nullopt;
  SDL_RWops* rw = sdl->from_memory(bytes.data(), static_cast<int>(bytes.size()));
  if (rw == nullptr) return std::nullopt;
  // The 1 hands rw over to SDL, which closes it whether or not the load succeeds; it must not be
  // used or freed afterwards.
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> loaded(sdl->load_bmp(rw, 1),
                                                              sdl->free_surface);
  if (!loaded) return std::nullopt;
  // RGBA32 means the bytes red, green, blue, alpha in memory on any byte order, which is the
  // layout stb_image and libwebp give above.
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(
      sdl->convert(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), sdl->free_surface);
  if (!rgba) return std::nullopt;
  RgbaImage image{rgba->w, rgba->h, {}};
  image.pixels.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
  // Copied row by row because SDL may pad its rows: pitch can be more than four bytes times the
  // width.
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
  // RIFF is a container for other kinds of data as well, so the type after the four size bytes, at
  // offset 8, has to match too.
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
    // Kept so that if SDL2 fails as well, the caller still gets stb_image's reason; with_sdl_bmp
    // gives none.
    Decoded decoded = with_stb(bytes);
#ifdef VISTRELL_HAVE_SDL_BMP
    // stb_image does not read run-length rows; SDL2's reader does.
    if (!decoded.image) {
      if (auto image = with_sdl_bmp(bytes)) return {std::move(image), ""};
    }
#endif
    return decoded;
  }
  // PNG, JPEG and GIF.
  default:
    return with_stb(bytes);
  }
}

bool reads_run_length_bmp() {
#ifdef VISTRELL_HAVE_SDL_BMP
  // The first call may load SDL2, as decoding such a file would.
  return SdlBmpReader::get() != nullptr;
#else
  return false;
#endif
}

} // namespace vistrell::convert
