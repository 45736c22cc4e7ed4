// Small picture files of each format for the converter's tests, written at
// test time through the libraries' own encoders: PNG, JPEG and BMP through
// stb_image_write, WebP through libwebp, GIF (with frames) through giflib.
#pragma once

#include <cstdint>
#include <gif_lib.h>
#include <stb_image_write.h>
#include <stdexcept>
#include <vector>
#include <webp/encode.h>

#include "host/convert/image.h"

namespace picture_writers {

using Bytes = std::vector<uint8_t>;
using vistrell::convert::RgbaImage;

// A picture of `width` x `height` whose pixel (x, y) is colour(x, y) as 0xRRGGBB, opaque.
template <typename Colour> RgbaImage picture(int width, int height, Colour colour) {
  RgbaImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      image.pixels.insert(image.pixels.end(),
                          {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                           static_cast<uint8_t>(c), 255});
    }
  }
  return image;
}

inline void append(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

inline Bytes png(const RgbaImage& image) {
  Bytes out;
  stbi_write_png_to_func(append, &out, image.width, image.height, 4, image.pixels.data(),
                         image.width * 4);
  return out;
}
inline Bytes jpeg(const RgbaImage& image) {
  Bytes out;
  stbi_write_jpg_to_func(append, &out, image.width, image.height, 4, image.pixels.data(), 100);
  return out;
}
inline Bytes webp(const RgbaImage& image) {
  uint8_t* data = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(image.pixels.data(), image.width, image.height,
                                             image.width * 4, &data);
  Bytes out(data, data + size);
  WebPFree(data);
  return out;
}

// A GIF of frames of one size over a palette of up to 256 colours
// (0xRRGGBB); each frame holds palette indices, rows top first.
inline Bytes gif(int width, int height, const std::vector<uint32_t>& palette,
                 const std::vector<std::vector<uint8_t>>& frames) {
  Bytes out;
  int error = 0;
  GifFileType* file = EGifOpen(
      &out,
      [](GifFileType* f, const GifByteType* data, int size) {
        append(f->UserData, const_cast<GifByteType*>(data), size);
        return size;
      },
      &error);
  if (file == nullptr) throw std::runtime_error("EGifOpen");
  std::vector<GifColorType> colours;
  for (uint32_t c : palette) {
    colours.push_back({static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                       static_cast<GifByteType>(c)});
  }
  colours.resize(256, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifSetGifVersion(file, true);
  EGifPutScreenDesc(file, width, height, 8, 0, map);
  for (const auto& frame : frames) {
    EGifPutImageDesc(file, 0, 0, width, height, false, nullptr);
    for (int y = 0; y < height; ++y) {
      EGifPutLine(file, const_cast<GifPixelType*>(frame.data() + y * width), width);
    }
  }
  EGifCloseFile(file, &error);
  GifFreeMapObject(map);
  return out;
}

} // namespace picture_writers
