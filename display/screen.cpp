// Screen memory: the fill, and the viewport copy that moves the visible
// 640 x 240 window of the stored picture straight from the banks into the
// panel, with optional wrap-around in either direction.
#include "display/screen.h"

#include <cstring>

#include "device/arith.h"
#include "device/platform.h"
#include "images/image_store.h"

#include "device/forbidden.h"

namespace {

enum : int16_t {
  SCREEN_LINES = 240, // rows of the panel
  LINE_BYTES = 160    // visible bytes of a screen row
};

constexpr int16_t min16(int16_t a, int16_t b) { return a < b ? a : b; }

// Whole bytes of picture in each stored row, never more than the row holds.
int16_t picture_bytes() {
  const int16_t bytes = static_cast<int16_t>(image_width / 4);
  const int16_t room = static_cast<int16_t>(row_units_of(image_width) * ROW_UNIT_BYTES);
  return min16(bytes, room);
}

} // namespace

// Sets all 61440 bytes of screen memory to level x 0x55 (low eight bits).
void fill_screen(int16_t level) {
  std::memset(screen_memory(), low8u(int32_t{level} * 0x55), SCREEN_BYTES);
}

namespace {

// One block move of a row: `length` bytes from stored byte `from` to
// screen byte `to`.
struct row_piece {
  int16_t to;
  int16_t from;
  int16_t length;
};

// Moves `length` bytes from `from` to `to` in fixed-size blocks, the last
// one overlapping the one before it, so that no byte outside the span is
// read or written and the compiler keeps every block in registers instead
// of calling a general move (which costs more than 80 bytes themselves).
inline void move_span(uint8_t* to, const uint8_t* from, int16_t length) {
  enum : int16_t { BLOCK = 32 };
  if (length >= BLOCK) {
    int16_t at = 0;
    for (; at + BLOCK < length; at = add16(at, BLOCK)) {
      std::memcpy(to + at, from + at, BLOCK);
    }
    const int16_t last = sub16(length, BLOCK);
    std::memcpy(to + last, from + last, BLOCK);
    return;
  }
  if (length >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + length - 16, from + length - 16, 16);
  } else if (length >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + length - 8, from + length - 8, 8);
  } else {
    for (int16_t i = 0; i < length; ++i)
      to[i] = from[i];
  }
}

// Moves the pieces of each of `count` rows, stepping the screen by 256
// bytes and the store by `stride`. A whole visible row is one fixed-size
// move.
void move_rows(uint8_t* screen, const uint8_t* stored_row, int32_t stride, int16_t count,
               const row_piece* pieces, int16_t piece_count) {
  if (piece_count == 1 && pieces[0].length == LINE_BYTES) {
    const int16_t from = pieces[0].from;
    for (int16_t i = 0; i < count; ++i, screen += SCREEN_ROW_BYTES, stored_row += stride) {
      std::memcpy(screen, stored_row + from, LINE_BYTES);
    }
    return;
  }
  if (piece_count == 2) {
    // A wrapped row that crosses the picture's edge once: both pieces'
    // places stay in registers.
    const row_piece a = pieces[0];
    const row_piece b = pieces[1];
    for (int16_t i = 0; i < count; ++i, screen += SCREEN_ROW_BYTES, stored_row += stride) {
      move_span(screen + a.to, stored_row + a.from, a.length);
      move_span(screen + b.to, stored_row + b.from, b.length);
    }
    return;
  }
  for (int16_t i = 0; i < count; ++i, screen += SCREEN_ROW_BYTES, stored_row += stride) {
    for (int16_t p = 0; p < piece_count; ++p) {
      move_span(screen + pieces[p].to, stored_row + pieces[p].from, pieces[p].length);
    }
  }
}

} // namespace

// Copies `count` stored rows to `count` screen rows at horizontal picture
// position x (whole bytes, x div 4). Without wrap the picture is cut at
// both edges. With wrap screen byte j shows stored byte (x div 4 + j) mod W
// for every visible j, W the picture's whole bytes; a picture narrower
// than the screen repeats, so only the picture's own bytes are read.
void copy_rows(uint8_t* screen, const uint8_t* stored_row, int16_t x, int16_t count,
               uint16_t flags) {
  const int16_t w = picture_bytes();
  if (w <= 0 || count <= 0) return;
  const int32_t stride = int32_t{row_units_of(image_width)} * ROW_UNIT_BYTES;
  const int16_t xb = div16(x, 4);
  row_piece pieces[LINE_BYTES + 1]; // a one-byte-wide picture repeats 160 times
  int16_t piece_count = 0;

  if ((flags & 1u) == 0) {
    // Cut: the part of the picture that falls on the screen, if any.
    const int16_t n = xb < 0 ? min16(add16(xb, LINE_BYTES), w) : min16(sub16(w, xb), LINE_BYTES);
    if (n <= 0) return;
    pieces[piece_count++] = xb < 0 ? row_piece{neg16(xb), 0, n} : row_piece{0, xb, n};
  } else {
    // Wrap: start at xb mod W (0 <= start < W), then repeat the row.
    int16_t from = rem16(xb, w);
    if (from < 0) from = add16(from, w);
    for (int16_t done = 0; done < LINE_BYTES; from = 0) {
      const int16_t length = min16(sub16(w, from), sub16(LINE_BYTES, done));
      pieces[piece_count++] = row_piece{done, from, length};
      done = add16(done, length);
    }
  }
  move_rows(screen, stored_row, stride, count, pieces, piece_count);
}

// Draws the stored picture with picture pixel (x, y) at the screen's
// top-left corner; flags bit 0 wraps horizontally, bit 1 vertically.
// Screen bytes the picture does not cover keep their content. Draws
// nothing without a picture, without a store, or for a picture under four
// pixels wide.
void draw_viewport(int16_t x, int16_t y, uint16_t flags) {
  const int16_t units = row_units_of(image_width);
  const int16_t per_bank = rows_per_bank_of(units);
  if (image_height == 0 || per_bank <= 0 || picture_bytes() <= 0) return;
  // The height never exceeds what the four banks hold.
  const int32_t capacity = 4 * int32_t{per_bank};
  const int16_t height =
      static_cast<int16_t>(int32_t{image_height} < capacity ? int32_t{image_height} : capacity);
  for (const uint8_t* bank : banks) {
    if (bank == nullptr) return;
  }

  int16_t n = 0;
  int16_t screen_row = 0;
  if ((flags & 2u) != 0) {
    while (y < 0)
      y = add16(y, height);
    if (y >= height) y = rem16(y, height);
    n = SCREEN_LINES;
  } else if (y < 0) {
    n = min16(add16(y, SCREEN_LINES), height);
    screen_row = neg16(y);
    y = 0;
  } else {
    n = min16(SCREEN_LINES, sub16(height, y));
  }
  if (n <= 0) return;

  // Runs of rows, each within one bank; after the bank where the picture
  // ends, the next run starts again at the top of bank 0.
  const int32_t stride = int32_t{units} * ROW_UNIT_BYTES;
  int16_t bank = div16(y, per_bank);
  int16_t row = rem16(y, per_bank);
  uint8_t* screen = screen_memory() + int32_t{screen_row} * SCREEN_ROW_BYTES;
  while (n > 0) {
    const int16_t picture_left = sub16(sub16(height, mul16(bank, per_bank)), row);
    const int16_t run = min16(min16(sub16(per_bank, row), picture_left), n);
    copy_rows(screen, banks[bank] + int32_t{row} * stride, x, run, flags);
    screen += int32_t{run} * SCREEN_ROW_BYTES;
    n = sub16(n, run);
    bank = mul16(add16(bank, 1), per_bank) >= height ? int16_t{0} : add16(bank, 1);
    row = 0;
  }
}
