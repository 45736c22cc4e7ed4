// Movie list and memory file. At start-up the program's own file name tells
// the version and the edition, which decide where the list and the memory
// file are; a slot number picks a line of the list as the script's path; at
// exit the version and the slot are stored for the next start.
#include "player/movie_list.h"

#include <cstring>

#include "device/arith.h"
#include "device/platform.h"
#include "player/scan.h"
#include "player/script.h"
#include "state/state.h"

#include "device/forbidden.h"

namespace {

enum : uint16_t { LIST_NAME_BYTES = 32 };

// The device's folders, in code page 932: the inbox (received files) and
// the registered-software folder.
#define INBOX_FOLDER                                                                               \
  "\x8E\xF3\x90\x4D"                                                                               \
  "BOX"
#define SOFTWARE_FOLDER "\x93\x6F\x98\x5E\xBF\xCC\xC4"

const char zemra_name[] = "ZEMRA";                          // base name of the other edition
const char zemra_list[] = "A:\\DATA\\VISTRELL\\ZEMRA.TXT";  // that edition's fixed list
const char inbox_prefix[] = "D:\\DATA\\" INBOX_FOLDER "\\"; // first place of the list
const char own_prefix[] = "D:\\DATA\\VISTRELL\\";           // second place of the list
const char memory_prefix[] = "D:\\" SOFTWARE_FOLDER "\\";   // folder of the memory file

// Copies text into dest of size bytes, cut to fit, zero terminated.
void copy_bounded(char* dest, size_t size, const char* text) {
  size_t n = 0;
  while (n + 1 < size && text[n] != '\0') {
    dest[n] = text[n];
    ++n;
  }
  dest[n] = '\0';
}

// Appends text to the zero-terminated dest of size bytes, cut to fit.
void append_bounded(char* dest, size_t size, const char* text) {
  const size_t have = strnlen(dest, size - 1);
  copy_bounded(dest + have, size - have, text);
}

// 1 when c is the first byte of a double-byte character of code page 932.
int16_t is_lead_byte(char c) {
  const uint8_t b = static_cast<uint8_t>(c);
  return ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 1 : 0;
}

// Upper case of an ASCII letter byte; other bytes unchanged.
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The memory file's path with the given extension (".TMP" or another).
void memory_file_path(char* dest, size_t size, const char* extension) {
  copy_bounded(dest, size, memory_prefix);
  append_bounded(dest, size, alt_edition ? zemra_name : app_name);
  append_bounded(dest, size, extension);
}

// Version x 10 from the digits before the last "." of the program path.
int16_t version_of(const char* path) {
  const size_t length = std::strlen(path);
  size_t dot = length;
  for (size_t i = length; i > 0; --i) {
    if (path[i - 1] == '.') {
      dot = i - 1;
      break;
    }
  }
  if (dot == length || dot == 0) return 0;
  int16_t value = 0;
  int16_t weight = 1;
  for (size_t i = dot; i > 0 && path[i - 1] >= '0' && path[i - 1] <= '9'; --i) {
    value = add16(value, mul16(static_cast<int16_t>(path[i - 1] - '0'), weight));
    weight = mul16(weight, 10);
  }
  return value;
}

// 1 when the file name part of path begins with "ZEMRA", case ignored.
int16_t is_zemra_name(const char* path) {
  const char* file_name = path + add16(last_separator(path), 1);
  for (size_t i = 0; i < 5; ++i)
    if (ascii_upper(file_name[i]) != zemra_name[i]) return 0;
  return 1;
}

// Reads the memory file: slot_index and whether the title is still due.
void read_memory_file() {
  char path[PATH_BYTES];
  memory_file_path(path, sizeof path, ".TMP");
  dos_file* file = file_open(path, "r");
  if (file == nullptr) return;
  if (read_file_number(file, &slot_index) && slot_index == version) title_pending = 0;
  if (!read_file_number(file, &slot_index)) slot_index = 0;
  file_close(file);
}

// Tries the list places in order; list_path is the first that opens.
void find_list(const char* list_name, int16_t from_a) {
  const char* prefixes[2] = {inbox_prefix, own_prefix};
  for (int16_t attempt = 0; attempt < 4; ++attempt) {
    if (attempt == 2 && !from_a) {
      copy_bounded(aux_path, sizeof aux_path, list_name);
      return;
    }
    copy_bounded(aux_path, sizeof aux_path, prefixes[attempt % 2]);
    append_bounded(aux_path, sizeof aux_path, list_name);
    if (attempt >= 2) aux_path[0] = 'A';
    dos_file* file = file_open(aux_path, "r");
    if (file != nullptr) {
      copy_bounded(list_path, sizeof list_path, aux_path);
      file_close(file);
      aux_path[0] = '\0';
      return;
    }
  }
}

} // namespace

// From the program's path: version, edition, memory file, the movie list's
// place and the remembered slot's script.
void open_movie_list(char** argv) {
  aux_path[0] = '\0';
  script_path[0] = '\0';
  list_path[0] = '\0';
  const char* program = (argv != nullptr && argv[0] != nullptr) ? argv[0] : "";
  const int16_t from_a = ((program[0] == 'a' || program[0] == 'A') && program[1] == ':') ? 1 : 0;
  version = version_of(program);
  slot_index = 0;
  title_pending = 1;
  alt_edition = 1;
  char list_name[LIST_NAME_BYTES] = {};
  if (!is_zemra_name(program)) {
    copy_bounded(list_name, sizeof list_name, app_name);
    append_bounded(list_name, sizeof list_name, ".TXT");
    alt_edition = 0;
  }
  read_memory_file();
  if (list_name[0] != '\0') {
    find_list(list_name, from_a);
  } else {
    copy_bounded(list_path, sizeof list_path, zemra_list);
    title_pending = 0;
  }
  if (list_path[0] != '\0') {
    read_list_entry(slot_index);
    if (script_path[0] == '\0') {
      slot_index = 0;
      read_list_entry(0);
    }
  }
}

// Entry n of the list into script_path, tested for opening; aux_path holds
// it when it cannot be opened.
void read_list_entry(int16_t n) {
  script_dir_end = 0;
  aux_path[0] = '\0';
  script_path[0] = '\0';
  if (list_path[0] == '\0') return;
  dos_file* list = file_open(list_path, "r");
  if (list == nullptr) return;
  for (int32_t i = 0; i <= int32_t{n}; ++i) {
    if (file_gets(script_path, PATH_BYTES, list) == nullptr) {
      script_path[0] = '\0';
      break;
    }
  }
  file_close(list);
  strip_line_end(script_path);
  copy_bounded(aux_path, sizeof aux_path, script_path);
  if (script_path[0] == '\0') return;
  dos_file* script = file_open(script_path, "r");
  if (script == nullptr) return;
  file_close(script);
  aux_path[0] = '\0';
  script_dir_end = last_separator(script_path);
}

// Stores version and slot_index in the memory file, whole or not at all.
void write_memory_file() {
  if (list_path[0] == '\0') return;
  char path[PATH_BYTES];
  char fresh[PATH_BYTES];
  memory_file_path(path, sizeof path, ".TMP");
  memory_file_path(fresh, sizeof fresh, ".TM$");
  // The numbers go to a new file first, which then takes the old one's
  // place: a write that breaks off leaves the remembered slot as it was.
  dos_file* file = file_open(fresh, "w");
  if (file == nullptr) return;
  char text[2 * 8];
  int16_t n = format_number(text, version);
  text[n++] = '\n';
  n = add16(n, format_number(text + n, slot_index));
  text[n++] = '\n';
  const uint32_t bytes = static_cast<uint32_t>(n);
  const int16_t written = file_write(text, bytes, file) == bytes ? 1 : 0;
  if (file_close(file) != 0 || !written || file_replace(fresh, path) != 0) file_remove(fresh);
}

// Index of the last "\" or ":" in path, -1 when none. The second byte of
// a double-byte character (after a lead byte 0x81-0x9F or 0xE0-0xFC) is
// part of that character, never a separator, even when it is 0x5C.
int16_t last_separator(const char* path) {
  int32_t last = -1;
  for (int32_t i = 0; path[i] != '\0'; ++i) {
    if (is_lead_byte(path[i]) && path[i + 1] != '\0') {
      ++i;
      continue;
    }
    if (path[i] == '\\' || path[i] == ':') last = i;
  }
  return low16s(last);
}
