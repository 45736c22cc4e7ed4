// What the program takes from its platform besides the shell services:
// the panel's screen memory, the far heap and the DOS file layer. Declared
// here, implemented by the platform (host/ on Linux).
#pragma once

#include <cstdint>

#include "device/geometry.h"

// ---- screen memory -------------------------------------------------------

// The 61440-byte block of the panel; the program writes it directly.
uint8_t* screen_memory();

// ---- far heap --------------------------------------------------------------
// A block of `bytes` bytes, or nullptr when the heap (or its budget) has no
// room. Blocks are not cleared.
void* far_alloc(uint32_t bytes);
// Gives a block back; nullptr is ignored.
void far_free(void* block);

// ---- DOS file layer --------------------------------------------------------
// Paths are code page 932 bytes with a drive letter and "\" separators.
// Modes as the C library's: "r"/"w" text (CR LF on disk, LF in memory),
// "rb"/"wb" bytes as they are. Positions are byte offsets of the file.
struct dos_file; // an open file; opaque to the program

enum : int16_t { FILE_SEEK_SET = 0, FILE_SEEK_CUR = 1, FILE_SEEK_END = 2 };
enum : int16_t { FILE_EOF = -1 };

// Opens a file, or nullptr when it cannot be opened.
dos_file* file_open(const char* path, const char* mode);
// Closes a file (nullptr ignored); 0, or -1 when buffered output failed.
int16_t file_close(dos_file* file);
// Reads up to `bytes` bytes; the number read (short at end of file or error).
uint32_t file_read(void* buffer, uint32_t bytes, dos_file* file);
// Writes `bytes` bytes; the number written.
uint32_t file_write(const void* buffer, uint32_t bytes, dos_file* file);
// One byte (0-255), or FILE_EOF.
int16_t file_getc(dos_file* file);
// Pushes one byte back for the next read; the byte, or FILE_EOF.
int16_t file_ungetc(int16_t byte, dos_file* file);
// As fgets: reads up to size - 1 bytes, stopping after a line end (LF in
// text mode); zero-terminates; nullptr when nothing was read.
char* file_gets(char* buffer, int16_t size, dos_file* file);
// Moves the position; 0 on success, -1 on failure. Seeking beyond the end
// of a file opened for reading fails and leaves the position at the end,
// so a failed forward skip reports the file's size as its position.
int16_t file_seek(dos_file* file, int32_t offset, int16_t whence);
// The current byte offset, or -1 when it cannot be told.
int32_t file_tell(dos_file* file);
// Puts the file `from` in the place of `to` in one step (the old `to`, if
// any, is replaced); 0 on success, -1 on failure.
int16_t file_replace(const char* from, const char* to);
// Removes a file; 0 on success, -1 on failure.
int16_t file_remove(const char* path);
