// The shell's bitmap objects and the bits loaded for them: a loaded copy of
// a library bitmap is named by a token (service 92), given to a bitmap
// object (service 71) and drawn with a raster code (service 88).
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <map>
#include <vector>

#include "host/services/drawing.h"

namespace vistrell::host {

class Bitmaps {
public:
  // A bitmap object of that format (only 2 bits a pixel); 0 otherwise or
  // beyond drawing_object_limit.
  uint16_t create(uint16_t format);
  void remove(uint16_t bitmap) { bitmaps_.erase(bitmap); }

  // Keeps a copy of loaded bits (rows of (width + 3) / 4 bytes; missing
  // bytes read as 0) and answers its token, 0x00010000 and up. Beyond
  // drawing_object_limit the oldest copy is forgotten.
  int32_t keep_loaded(uint16_t width, uint16_t height, uint16_t format, std::vector<uint8_t> bits);
  // Gives the bits behind a token to a bitmap object of the same format;
  // nothing for an unknown bitmap or token.
  void set_bits(uint16_t bitmap, int32_t token);

  // Draws a w x h part of the bitmap (from sx, sy) at (x, y) with the raster
  // code and pattern level; nothing for an unknown or empty bitmap.
  void blit(uint8_t* screen, int16_t x, int16_t y, uint16_t w, uint16_t h, uint16_t bitmap,
            int16_t sx, int16_t sy, uint32_t raster_code, uint8_t pattern) const;

private:
  struct LoadedBits {
    uint16_t width, height, format;
    std::vector<uint8_t> bits;
  };

  std::map<uint16_t, ShellBitmap> bitmaps_;
  uint16_t next_bitmap_ = 0x0300;
  std::map<int32_t, LoadedBits> loaded_;
  int32_t next_token_ = 0x00010000;
};

} // namespace vistrell::host
