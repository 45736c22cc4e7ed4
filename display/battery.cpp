// The battery indicator: the shell's battery or mains bitmap, loaded from
// its library UNISHELL.DLL on drive I: or J: and drawn near the top-right
// corner. Nothing is kept between calls; every call builds the bitmap anew
// and gives everything back before it returns.
#include "display/battery.h"

#include <cstdint>

#include "device/arith.h"
#include "device/platform.h"
#include "shell/shell.h"
#include "state/state.h"

#include "device/forbidden.h"

namespace {

const char library_on_i[] = "I:\\UNISHELL.DLL"; // the shell's library, first place looked
const char library_on_j[] = "J:\\UNISHELL.DLL"; // second place looked

enum : int16_t {
  BATTERY_X = 600,       // left edge of the indicator
  BATTERY_BAND_ROWS = 20 // the indicator is centred in the screen's top rows
};
enum : uint32_t {
  BATTERY_RASTER_CODE = 0x00EE0086u, // source OR destination
  BATTERY_MAX_BYTES = 65536u         // bitmaps this large or larger are refused
};

// Bitmap name of a battery state (0-3 levels, 4 mains), nullptr for any other.
const char* battery_bitmap_name(int16_t state) {
  switch (state) {
  case 0:
    return "BTL0";
  case 1:
    return "BTL1";
  case 2:
    return "BTL2";
  case 3:
    return "BTL3";
  case 4:
    return "AC";
  default:
    return nullptr;
  }
}

} // namespace

// Draws the bitmap of the current battery state at x 600, centred in the top
// 20 rows (computed on unsigned 16 bits, so a taller bitmap lands far below
// the screen). Every failure ends quietly after giving back what was had.
void draw_battery_indicator() {
  const uint16_t context = shell_get_dc(main_window);
  if (context == 0) return;

  const char* name = battery_bitmap_name(shell_get_battery_state());
  if (name != nullptr) {
    uint32_t size = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t format = 0;
    if (shell_get_library_bitmap_info(library_on_i, name, &size, &width, &height, &format) == 0 &&
        shell_get_library_bitmap_info(library_on_j, name, &size, &width, &height, &format) == 0)
      size = 0;

    // A bitmap of 64 KiB or more is more than the indicator provides for:
    // it is refused like a missing one, before a bitmap object is made.
    if (size != 0 && size < BATTERY_MAX_BYTES) {
      const uint16_t bitmap = shell_create_bitmap(main_window, format);
      if (bitmap != 0) {
        void* buffer = far_alloc(size);
        if (buffer != nullptr) {
          int32_t bits = shell_load_library_bitmap(library_on_i, name, buffer);
          if (bits == 0) bits = shell_load_library_bitmap(library_on_j, name, buffer);
          if (bits != 0) {
            shell_set_bitmap_bits(bitmap, bits);
            const uint16_t y = low16u((low16u(BATTERY_BAND_ROWS - height)) / 2u);
            shell_blit(context, BATTERY_X, low16s(y), width, height, bitmap, 0, 0,
                       BATTERY_RASTER_CODE);
          }
          far_free(buffer);
        }
        shell_delete_bitmap(bitmap);
      }
    }
  }
  shell_release_dc(main_window, context);
}
