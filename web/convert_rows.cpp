// Picture rows in the browser: the plain conversions of images/convert.h,
// in place of the vector ones the native build picks at run time.
#include <cstdint>

#include "images/convert.h"

#include "device/forbidden.h"

// Converts the whole row through the reference conversion.
void convert_row(uint16_t bits, const uint8_t* src, uint8_t* dst, uint32_t groups,
                 const row_tables* tables) {
  convert_row_reference(bits, src, dst, groups, tables);
}

// Names the instruction set that convert_row uses here.
const char* convert_row_target() { return "scalar"; }
