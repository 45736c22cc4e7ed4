// The reader of the program's own two-bit MGB pictures.
#pragma once

#include <cstdint>

struct dos_file;

// Reads an open MGB file from its first byte into the store; 0 when every
// stored row was read, -1 otherwise (with load_refusal set).
int16_t read_mgb(dos_file* file);
