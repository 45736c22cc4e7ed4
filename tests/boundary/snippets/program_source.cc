// Must compile: a program source as the folders write them, so that the
// snippets above fail for their own reason and not for the command line.
#include <cstdint>

#include "device/arith.h"
#include "shell/shell.h"
#include "state/state.h"
#include "device/forbidden.h"

int16_t next_level() { return add16(device_level, 1); }
