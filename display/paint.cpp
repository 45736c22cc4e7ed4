// The paint message: either the picture again, through the viewport copy,
// or a text screen drawn by the shell: the title screen (title, version and
// credit lines) or the status screen that says why no picture is shown.
// All texts are code page 932 bytes.
#include "display/paint.h"

#include <cstdint>
#include <cstring>

#include "device/arith.h"
#include "device/messages.h"
#include "display/battery.h"
#include "display/screen.h"
#include "shell/shell.h"
#include "state/state.h"

#include "device/forbidden.h"

namespace {

enum : uint16_t { TEXT_BUFFER_BYTES = 100 }; // one line of a text screen

// "ＶＩＳＴＲＥＬＬ"
const char title_text[] = "\x82\x75\x82\x68\x82\x72\x82\x73\x82\x71\x82\x64\x82\x6b\x82\x6b";
// "VISTRELL 2026"
const char credit_line_1[] = "VISTRELL 2026";
// "640×240 ピクチャーショー プレーヤー"
const char credit_line_2[] = "640"
                             "\x81\x7e"
                             "240 "
                             "\x83\x73\x83\x4e\x83\x60\x83\x83\x81\x5b\x83\x56\x83\x87\x81\x5b"
                             " "
                             "\x83\x76\x83\x8c\x81\x5b\x83\x84\x81\x5b";
// "(C) 2026 VISTRELL 開発チーム"
const char credit_line_3[] = "(C) 2026 VISTRELL "
                             "\x8a\x4a\x94\xad\x83\x60\x81\x5b\x83\x80";
// "メモリ不足です。"
const char out_of_memory_text[] =
    "\x83\x81\x83\x82\x83\x8a\x95\x73\x91\xab\x82\xc5\x82\xb7\x81\x42";
// "ファイルの読み込みに失敗しました。[%ld]"
const char read_failed_number_text[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9"
    "\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42"
    "[%ld]";
// "ファイルの読み込みに失敗しました。"
const char read_failed_text[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9"
    "\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";
// "ファイルが見つかりません。"
const char not_found_text[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc"
    "\x82\xb9\x82\xf1\x81\x42";
// "書式が間違っています。"
const char format_wrong_text[] =
    "\x8f\x91\x8e\xae\x82\xaa\x8a\xd4\x88\xe1\x82\xc1\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42";
const char list_suffix[] = ".TXT"; // the movie list's extension, for the missing-list line

static_assert(sizeof out_of_memory_text - 1 == 16, "the out-of-memory line is 16 bytes");
static_assert(sizeof title_text - 1 == 16, "eight full-width characters");

enum : int16_t {
  TITLE_Y = 60,
  VERSION_X = 308,
  VERSION_Y = 80,
  STATUS_LINE_1_Y = 110,
  STATUS_LINE_2_Y = 130,
  STATUS_LINE_3_Y = 150,
  CREDIT_1_Y = 130,
  CREDIT_2_Y = 150,
  CREDIT_3_Y = 175,
  OUT_OF_MEMORY_X = 260,
  TITLE_WAIT_START = 10000, // the busy wait of the first title screen counts down from here
  TITLE_WAIT_STEP = 2
};

// Byte length of a zero-terminated text, as the 16-bit count the shell takes.
uint16_t text_length(const char* text) { return low16u(static_cast<int64_t>(std::strlen(text))); }

// Draws text at (x, y) through the shell with its byte length.
void draw_text_at(uint16_t context, int16_t x, int16_t y, const char* text) {
  shell_text_out(context, x, y, text, text_length(text));
}

// Draws text centred on the screen's 640 columns at 8 pixels a byte:
// x = 320 - 4 x length, in 16-bit signed arithmetic.
void draw_text_centred(uint16_t context, int16_t y, const char* text) {
  const int16_t x = sub16(320, mul16(4, low16s(text_length(text))));
  draw_text_at(context, x, y, text);
}

// Copies pattern into buffer (capacity bytes, always zero-terminated),
// writing value as a signed decimal number in place of the first "%ld".
void format_with_number(char* buffer, uint16_t capacity, const char* pattern, int32_t value) {
  if (capacity == 0) return;
  uint16_t out = 0;
  const uint16_t last = low16u(capacity - 1);
  bool replaced = false;
  for (const char* p = pattern; *p != '\0' && out < last;) {
    if (!replaced && p[0] == '%' && p[1] == 'l' && p[2] == 'd') {
      char digits[12];
      int16_t count = 0;
      int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
      do {
        digits[count] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        count = add16(count, 1);
        magnitude /= 10;
      } while (magnitude != 0);
      if (value < 0 && out < last) buffer[out++] = '-';
      while (count > 0 && out < last) {
        count = sub16(count, 1);
        buffer[out++] = digits[count];
      }
      replaced = true;
      p += 3;
    } else {
      buffer[out++] = *p++;
    }
  }
  buffer[out] = '\0';
}

// Copies text into buffer (capacity bytes), cut to fit and zero-terminated.
void copy_text(char* buffer, uint16_t capacity, const char* text) {
  uint16_t i = 0;
  for (; text[i] != '\0' && i + 1 < capacity; ++i)
    buffer[i] = text[i];
  buffer[i] = '\0';
}

} // namespace

// Answers the paint message: nothing during a hand-over; the picture when
// all is well and no title is wanted; else the title or status screen,
// then the battery indicator. A pending start-up title is shown once and
// another paint is asked for. Always 0.
int32_t paint_window(uint16_t window) {
  uint8_t paint_record[PAINT_RECORD_BYTES] = {};
  const uint16_t context = shell_begin_paint(window, paint_record);
  if (busy != 0) {
    shell_end_paint(window, paint_record);
    return 0;
  }

  const uint16_t w = shell_dc_word_72(context, 0x111);
  shell_dc_word_72(context, w);

  const bool show_picture = status == 0 && script_file != nullptr && title_pending == 0 &&
                            title_shown == 0 && aux_path[0] == '\0';
  if (show_picture) {
    draw_viewport(view_x, view_y, wrap_flags);
    shell_end_paint(window, paint_record);
    if (battery_shown != 0) draw_battery_indicator();
    return 0;
  }

  // Background and text attributes; the words in force before are put back
  // at the end.
  const uint16_t p = shell_dc_words_75(context, 1, 0, 0);
  uint16_t t = shell_dc_word_77(context, 0x700);
  const uint16_t b = shell_dc_word_73(context, 0x700);
  shell_dc_rect_66(context, screen_rect);
  shell_dc_words_75(context, p, 0, 0);
  t = shell_dc_word_77(context, 0x100);
  const uint16_t a = shell_dc_word_74(context, 1);

  char text[TEXT_BUFFER_BYTES];
  text[0] = static_cast<char>(low8u('0' + div16(version, 10)));
  text[1] = '.';
  text[2] = static_cast<char>(low8u('0' + rem16(version, 10)));
  text[3] = '\0';
  draw_text_at(context, VERSION_X, VERSION_Y, text);

  draw_text_centred(context, TITLE_Y, title_text);
  draw_text_centred(context, VERSION_Y, text);
  if (title_pending != 0 || title_shown != 0) {
    draw_text_centred(context, CREDIT_1_Y, credit_line_1);
    draw_text_centred(context, CREDIT_2_Y, credit_line_2);
    draw_text_centred(context, CREDIT_3_Y, credit_line_3);
  }

  if (title_pending != 0) {
    // The start-up title stays a moment, then the next paint shows what follows.
    title_pending = TITLE_WAIT_START;
    while (title_pending > 0)
      title_pending = sub16(title_pending, TITLE_WAIT_STEP);
    shell_post_message(window, MSG_PAINT, 0, 0);
  } else if (status == 1) {
    shell_text_out(context, OUT_OF_MEMORY_X, STATUS_LINE_1_Y, out_of_memory_text, 16);
  } else if (title_shown != 0) {
    // The title screen carries no status lines.
  } else {
    if (aux_path[0] != '\0') {
      if (script_file != nullptr && std::strcmp(script_path, aux_path) != 0)
        draw_text_centred(context, STATUS_LINE_1_Y, script_path);
      draw_text_centred(context, STATUS_LINE_2_Y, aux_path);
    } else if (list_path[0] == '\0') {
      copy_text(text, TEXT_BUFFER_BYTES, app_name);
      copy_text(text + std::strlen(text),
                low16u(int64_t{TEXT_BUFFER_BYTES} - static_cast<int64_t>(std::strlen(text))),
                list_suffix);
      draw_text_centred(context, STATUS_LINE_2_Y, text);
    }
    if (status == 2) {
      if (read_error != 0)
        format_with_number(text, TEXT_BUFFER_BYTES, read_failed_number_text, read_error);
      else
        copy_text(text, TEXT_BUFFER_BYTES, read_failed_text);
    } else if (status == 3) {
      copy_text(text, TEXT_BUFFER_BYTES, format_wrong_text);
    } else {
      copy_text(text, TEXT_BUFFER_BYTES, not_found_text);
    }
    draw_text_centred(context, STATUS_LINE_3_Y, text);
  }

  shell_dc_word_74(context, a);
  shell_dc_word_77(context, t);
  shell_dc_word_73(context, b);
  shell_end_paint(window, paint_record);
  draw_battery_indicator();
  return 0;
}
