// The row conversions for SSE4 (images/CMakeLists.txt compiles this file
// with that instruction set's flags; convert_dispatch.cpp calls it only on
// a CPU that has them).
#define VISTRELL_ROWS_SUFFIX sse4
#include "images/convert_vectors.h"

#include "device/forbidden.h"
