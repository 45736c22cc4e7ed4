#pragma once

#include <cstdint>

struct dos_file;

// Moves the script to the previous (mode 0), next (1), first (0x10) or last
// (0x11) picture line; 0 moved, -1 nothing moved.
int16_t seek_section(dos_file* script, uint16_t mode);
