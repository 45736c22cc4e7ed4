// Small readers and writers of decimal numbers and words, with the C
// library's "%d" and "%s" behaviour but bounded and without undefined
// overflow: a number is accumulated with wrap-around and kept as 16 bits.
#pragma once

#include <cstdint>

struct dos_file;

// Reads one number from text as "%d" does: leading whitespace is skipped,
// then an optional sign and at least one decimal digit. Stores the value in
// *value and returns the index just past the last digit; returns -1 and
// leaves *value alone when no number is there. text is a line buffer
// (shorter than 32767 bytes).
int16_t scan_number(const char* text, int16_t* value);
// Reads "%d,%d" from text: the comma must follow the first number directly.
// Returns how many numbers were read (0, 1 or 2); each one read is stored.
int16_t scan_pair(const char* text, int16_t* first, int16_t* second);
// Reads one number from the file as "%d" does (whitespace, sign, digits);
// 1 when a number was read into *value, 0 otherwise.
int16_t read_file_number(dos_file* file, int16_t* value);
// Reads one word from the file as "%s" does, into dest of size bytes:
// 1 when a word of at most size - 1 bytes was read, 0 when the file ends
// before one begins, -1 when the word is longer than the buffer (dest then
// holds its first size - 1 bytes, the rest of the word is left unread).
int16_t read_file_word(dos_file* file, char* dest, int16_t size);
// Writes value in decimal ("%d") into dest (at least 7 bytes), zero
// terminated; returns the number of characters.
int16_t format_number(char* dest, int16_t value);
// 1 for the bytes that "%d" and "%s" skip as whitespace.
int16_t is_scan_space(int16_t byte);
