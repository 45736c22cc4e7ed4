// Picture files of any content through both loaders and the viewport copy.
#include "display/screen.h"
#include "fuzz/entries/entries.h"
#include "fuzz/entries/machine.h"
#include "images/bmp.h"
#include "images/image_store.h"

namespace vistrell::fuzz {

namespace {

struct Viewport {
  int16_t x;
  int16_t y;
  uint16_t flags;
};

// Corners, far edges, negative offsets and every wrap combination. Few:
// a tiny wrapped picture costs 160 moves a row.
constexpr Viewport viewports[] = {
    {0, 0, 0}, {-100, -50, 3}, {4093, 250, 1}, {-5000, -300, 2}, {32767, -32768, 3},
};

// Checks what a load left behind; 0 when it is consistent.
int check_load(int32_t result) {
  if (result != 0 && result != 1 && result != 2 && result > -1) return 10;
  if (result != 0) return 0;
  if (image_width > MAX_STORED_WIDTH) return 11;
  uint16_t w = 0;
  uint16_t h = 0;
  get_image_size(&w, &h);
  if (w != image_width || h != image_height) return 12;
  return 0;
}

void draw_everywhere() {
  for (const Viewport& v : viewports)
    draw_viewport(v.x, v.y, v.flags);
}

} // namespace

int picture_entry(const uint8_t* data, std::size_t size) {
  FuzzMachine& m = FuzzMachine::get();
  m.write("FUZZ.BMP", data, size);
  m.write("FUZZ.MGB", data, size);

  int32_t result = load_picture("C:\\FUZZ.BMP");
  if (const int bad = check_load(result)) return bad;
  draw_everywhere();

  result = load_picture("C:\\FUZZ.MGB");
  if (const int bad = check_load(result)) return 20 + bad;
  draw_everywhere();
  return 0;
}

} // namespace vistrell::fuzz
