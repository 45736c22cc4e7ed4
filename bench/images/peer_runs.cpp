// The run-length peer: one read of the whole file into a buffer, the row
// lengths walked to the rows the store keeps, and those rows decoded with
// the loader's own fixed-size moves, but straight into the store rows and
// with no staging row, which the loader needs to leave a failed row's rest
// as it was.
#include "bench/images/peer_runs.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "device/arith.h"
#include "device/platform.h"
#include "images/image_store.h"

namespace {

enum : uint32_t {
  FILE_BYTES = 16u << 20, // larger files are not the peer's
  HEADER_BYTES = 12,
  OVER_COPY = 64,  // the longest fixed move
  SHORT_COPY = 16, // the move of a literal
  RUN_COPY = 48    // the move of a run
};

uint8_t* file_buffer() {
  static const std::unique_ptr<uint8_t[]> buffer(new uint8_t[FILE_BYTES + OVER_COPY]);
  return buffer.get();
}

// Decodes `length` packet bytes at `in` into `out` (`used` bytes). False
// for a packet that reaches past the row.
bool decode_row(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t used) {
  const uint8_t* const in_end = in + length;
  uint8_t* const out_end = out + used;
  // Fixed moves while a whole move stays in the row and a literal's bytes
  // are in the packets; the rest exactly.
  if (length > SHORT_COPY && used >= OVER_COPY) {
    const uint8_t* const in_stop = in_end - SHORT_COPY;
    uint8_t* const out_stop = out_end - OVER_COPY;
    while (in < in_stop && out <= out_stop) {
      const uint32_t header = *in;
      if ((header & 0x80u) != 0) {
        const uint32_t count = header - 0x80u;
        if (count > RUN_COPY) break;
        std::memset(out, in[1], RUN_COPY);
        in += 2;
        out += count;
      } else {
        if (header > SHORT_COPY) break;
        std::memcpy(out, in + 1, SHORT_COPY);
        in += 1 + header;
        out += header;
      }
    }
  }
  while (in < in_end && out < out_end) {
    const uint32_t header = *in++;
    const uint32_t count = header & 0x7Fu;
    const uint32_t room = static_cast<uint32_t>(out_end - out);
    const uint32_t taken = count < room ? count : room;
    if ((header & 0x80u) != 0) {
      if (in == in_end) return false;
      std::memset(out, *in++, taken);
    } else {
      if (count > static_cast<uint32_t>(in_end - in)) return false;
      std::memcpy(out, in, taken);
      in += count;
    }
    out += taken;
  }
  return true;
}

// Reads the whole file at `path` into file_buffer(): *size gets its
// bytes, *width and *height the picture's. False for a file it cannot
// read or that is no run-length picture with pixels.
bool read_file(const char* path, uint32_t* size, uint16_t* width, uint16_t* height) {
  dos_file* file = file_open(path, "rb");
  if (file == nullptr) return false;
  uint8_t* const buffer = file_buffer();
  *size = file_read(buffer, FILE_BYTES, file);
  file_close(file);
  if (*size < HEADER_BYTES || buffer[0] != 1) return false;
  *width = read_le16(buffer + 4);
  *height = read_le16(buffer + 8);
  return *width != 0 && *height != 0;
}

// Walks `rows` row lengths from *at, which gets the offset after them.
// False at a row length of 0 (raw rows are not the peer's) or a row past
// the file's `size` bytes.
bool walk_rows(uint32_t size, uint32_t rows, uint32_t* at) {
  const uint8_t* const buffer = file_buffer();
  for (uint32_t i = 0; i < rows; ++i) {
    if (size - *at < 2) return false;
    const uint16_t length = read_le16(buffer + *at);
    if (length == 0 || size - *at - 2 < length) return false;
    *at += 2u + length;
  }
  return true;
}

} // namespace

bool peer_load_runs(const char* path) {
  uint32_t size = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  if (!read_file(path, &size, &width, &height)) return false;
  const int16_t units = row_units_of(width);
  const uint32_t unit_pixels = uint32_t{static_cast<uint16_t>(units)} * ROW_UNIT_PIXELS;
  const uint32_t stored = width < unit_pixels ? width : unit_pixels;
  const uint32_t used = stored / 4;
  const uint32_t capacity = 4 * static_cast<uint32_t>(rows_per_bank_of(units));
  const uint32_t kept = height < capacity ? height : capacity;
  image_width = static_cast<uint16_t>(stored);
  image_height = static_cast<uint16_t>(kept);

  const uint8_t* const buffer = file_buffer();
  uint32_t at = HEADER_BYTES;
  if (!walk_rows(size, height - kept, &at)) return false;
  for (int32_t r = static_cast<int32_t>(kept) - 1; r >= 0; --r) {
    const uint32_t row = at;
    if (!walk_rows(size, 1, &at)) return false;
    if (!decode_row(buffer + row + 2, at - row - 2, stored_row_address(r, units), used))
      return false;
  }
  return true;
}

bool peer_walk_runs(const char* path) {
  uint32_t size = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  if (!read_file(path, &size, &width, &height)) return false;
  uint32_t at = HEADER_BYTES;
  return walk_rows(size, height, &at);
}
