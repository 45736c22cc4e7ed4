// A hand-written AVX2 loader of 24-bit BMP files, the benchmark's
// same-work peer of load_picture.
#pragma once

// True when the CPU runs AVX2.
bool peer_avx2_available();
// Loads a 24-bit BMP (40-byte header, no table) into the reserved store
// as load_picture does, byte for byte; false on a failed read or seek.
bool peer_load_bmp24(const char* path);
