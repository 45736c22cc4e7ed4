// The script player: one script line per call.
#pragma once

#include <cstdint>

struct dos_file;

enum : uint16_t { LINE_BUFFER_BYTES = 512 };

// Runs one line of the script: 0 done (or end of script, rewound); -1 no
// script; -2 an automatic scroll or hotspot that cannot be carried out;
// -3 a picture that cannot be loaded.
int16_t run_script_line(dos_file* script);
// Writes into dest (PATH_BYTES) the name as given when it names a drive or
// begins with "\", else joined to the current script's folder.
void resolve_script_path(char* dest, const char* name);
// Index of the first blank in text, or its length.
int16_t word_end(const char* text);
// Number of blanks at the start of text.
int16_t skip_blanks(const char* text);
// Removes trailing CR and LF bytes; index of the last byte left, -1 empty.
int16_t strip_line_end(char* line);
