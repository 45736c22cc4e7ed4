// The movie list, the remembered slot and the program's version.
#pragma once

#include <cstdint>

// From the program's path (argv[0]): version, edition, memory file, movie
// list and the remembered slot's script path.
void open_movie_list(char** argv);
// Loads entry n of the movie list into script_path (empty when none).
void read_list_entry(int16_t n);
// Writes version and slot to the memory file (not when there is no list).
void write_memory_file();
// Index of the last "\" or ":" in path, -1 when none.
int16_t last_separator(const char* path);
