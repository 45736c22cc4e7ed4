#include "player/scan.h"

#include "device/arith.h"
#include "device/platform.h"

#include "device/forbidden.h"

// Whitespace as the C library's scanning sees it in the "C" locale.
int16_t is_scan_space(int16_t byte) {
  return (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
          byte == '\r')
             ? 1
             : 0;
}

// Decimal digit test on a byte value (-1 for end of file is no digit).
static int16_t is_digit(int16_t byte) { return (byte >= '0' && byte <= '9') ? 1 : 0; }

// One step of the wrapping accumulation: value * 10 + digit, kept in 16 bits.
static int16_t push_digit(int16_t value, int16_t digit) { return add16(mul16(value, 10), digit); }

// "%d" from a text: index past the number, -1 when none.
int16_t scan_number(const char* text, int16_t* value) {
  int32_t i = 0;
  while (is_scan_space(static_cast<uint8_t>(text[i])))
    ++i;
  int16_t negative = 0;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-' ? 1 : 0;
    ++i;
  }
  if (!is_digit(static_cast<uint8_t>(text[i]))) return -1;
  int16_t v = 0;
  while (is_digit(static_cast<uint8_t>(text[i]))) {
    v = push_digit(v, static_cast<int16_t>(text[i] - '0'));
    ++i;
  }
  *value = negative ? neg16(v) : v;
  return low16s(i);
}

// "%d,%d" from a text: how many numbers were read.
int16_t scan_pair(const char* text, int16_t* first, int16_t* second) {
  const int16_t after = scan_number(text, first);
  if (after < 0) return 0;
  if (text[after] != ',') return 1;
  return scan_number(text + after + 1, second) < 0 ? int16_t{1} : int16_t{2};
}

// "%d" from a file: 1 read, 0 not.
int16_t read_file_number(dos_file* file, int16_t* value) {
  int16_t c = file_getc(file);
  while (c != FILE_EOF && is_scan_space(c))
    c = file_getc(file);
  int16_t negative = 0;
  if (c == '+' || c == '-') {
    negative = c == '-' ? 1 : 0;
    c = file_getc(file);
  }
  if (!is_digit(c)) {
    if (c != FILE_EOF) file_ungetc(c, file);
    return 0;
  }
  int16_t v = 0;
  while (is_digit(c)) {
    v = push_digit(v, static_cast<int16_t>(c - '0'));
    c = file_getc(file);
  }
  if (c != FILE_EOF) file_ungetc(c, file);
  *value = negative ? neg16(v) : v;
  return 1;
}

// Bounded "%s" from a file: 1 read, 0 none, -1 longer than the buffer.
int16_t read_file_word(dos_file* file, char* dest, int16_t size) {
  int16_t c = file_getc(file);
  while (c != FILE_EOF && is_scan_space(c))
    c = file_getc(file);
  if (c == FILE_EOF) return 0;
  int16_t n = 0;
  while (c != FILE_EOF && !is_scan_space(c)) {
    if (n >= size - 1) {
      file_ungetc(c, file);
      dest[n] = '\0';
      return -1;
    }
    dest[n] = static_cast<char>(c);
    ++n;
    c = file_getc(file);
  }
  if (c != FILE_EOF) file_ungetc(c, file);
  dest[n] = '\0';
  return 1;
}

// "%d" into dest; the number of characters.
int16_t format_number(char* dest, int16_t value) {
  char digits[6]; // at most five digits for 16 bits
  int32_t magnitude = value < 0 ? -int32_t{value} : int32_t{value};
  int16_t count = 0;
  do {
    digits[count] = static_cast<char>('0' + magnitude % 10);
    ++count;
    magnitude /= 10;
  } while (magnitude != 0);
  int16_t n = 0;
  if (value < 0) dest[n++] = '-';
  while (count > 0)
    dest[n++] = digits[--count];
  dest[n] = '\0';
  return n;
}
