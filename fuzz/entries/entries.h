// Entry points of the fuzz targets, shared by the libFuzzer drivers in
// fuzz/ and by the fixture tests that replay what the fuzzers found. Each
// takes any bytes and returns 0 when everything it checked held; any other
// value names the first broken expectation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrell::fuzz {

// The bytes as a BMP file and as an MGB file on drive C:, each loaded with
// load_picture and drawn at several viewport positions and wrap flags.
int picture_entry(const uint8_t* data, std::size_t size);
// The bytes as a UNISHELL.DLL library; a library that parses must encode
// again and give the same bitmaps back.
int library_entry(const uint8_t* data, std::size_t size);
// The bytes as an events file, and as command-line arguments one a line.
int events_entry(const uint8_t* data, std::size_t size);
// The bytes as a script on drive C:, run for a bounded number of lines
// with a small picture, a hotspot file and a second script beside it.
int script_entry(const uint8_t* data, std::size_t size);
// The first byte chooses reading or writing, the rest is a DOS path
// resolved on a drive with folders, files and links that lead outside.
int path_entry(const uint8_t* data, std::size_t size);
// Operations on four file slots through the file layer (open, write, read,
// seek, getc, gets, close, replace, remove), with host files limited in
// size so that writes and flushes fail too.
int files_entry(const uint8_t* data, std::size_t size);
// The bytes as the memory file beside a list of three scripts, read at the
// program's start and written back at its end.
int memory_entry(const uint8_t* data, std::size_t size);
// Byte 0 chooses the program's path and the remembered slot, the rest is
// the movie list, read at the start and entry by entry.
int list_entry(const uint8_t* data, std::size_t size);
// The bytes as a key-map file, line by line and loaded whole (built with
// the window only: VISTRELL_FUZZ_KEYMAP).
int keymap_entry(const uint8_t* data, std::size_t size);
// The whole program headless on a drive made from the bytes: a script, keys
// and a picture (see program_entry.cpp for the layout).
int program_entry(const uint8_t* data, std::size_t size);

} // namespace vistrell::fuzz
