// The reader of MGB pictures: rows already in the store's two-bit packing,
// raw or run-length coded, copied straight into the banks bottom row first.
#include "images/mgb.h"

#include <cstring>

#include "frame/arith.h"
#include "images/image_store.h"
#include "shell/platform.h"
#include "shell/forbidden.h"

namespace {

enum : uint8_t { CODING_RAW = 0, CODING_RUNS = 1 };
enum : uint16_t { MAX_ROW_LENGTH = 32767 }; // longer rows are outside the format
enum : uint8_t { RUN_FLAG = 0x80, COUNT_MASK = 0x7F };

// Seeks `bytes` forward (nothing for 0 or less); false when it fails.
bool skip_forward(dos_file* file, int64_t bytes) {
  if (bytes <= 0) return true;
  if (bytes > INT32_MAX) return false;
  return file_seek(file, static_cast<int32_t>(bytes), FILE_SEEK_CUR) == 0;
}

// Reads a little-endian field of `bytes` bytes; false on a short read.
bool read_field(dos_file* file, uint8_t* field, uint32_t bytes) {
  return file_read(field, bytes, file) == bytes;
}

// Reads the 2-byte length of a run-length row into *length; false on a
// short read or a length beyond 32767.
bool read_row_length(dos_file* file, uint16_t* length) {
  uint8_t field[2];
  if (!read_field(file, field, 2)) return false;
  *length = read_le16(field);
  return *length <= MAX_ROW_LENGTH;
}

// Decodes one run-length row of `length` packet bytes into `row`, which
// takes `used` bytes; what decodes beyond them is dropped and the rest of
// the row's bytes are passed over. A packet that reaches past the row's
// length is refused. False on any failure.
bool read_packed_row(dos_file* file, uint16_t length, uint8_t* row, uint32_t used) {
  uint32_t consumed = 0;
  uint32_t filled = 0;
  while (consumed < length && filled < used) {
    const int16_t header = file_getc(file);
    if (header == FILE_EOF) return false;
    consumed += 1;
    const uint32_t count = static_cast<uint32_t>(header) & COUNT_MASK;
    const uint32_t room = used - filled;
    const uint32_t taken = count < room ? count : room;
    if ((static_cast<uint32_t>(header) & RUN_FLAG) != 0) {
      if (consumed + 1 > length) return false;
      const int16_t value = file_getc(file);
      if (value == FILE_EOF) return false;
      consumed += 1;
      std::memset(row + filled, value, taken);
      filled += taken;
    } else {
      if (consumed + count > length) return false;
      if (file_read(row + filled, taken, file) != taken) return false;
      consumed += taken;
      filled += taken;
    }
  }
  return skip_forward(file, int64_t{length} - consumed);
}

} // namespace

// Reads an open MGB file from its first byte into the store: header, then
// the top rows that fit (bottom row first in the file), each cut at 4096
// pixels. Sets image_width once the header is accepted and image_height
// before the first row. 0 when every stored row was read, -1 otherwise.
int16_t read_mgb(dos_file* file) {
  uint8_t field[4];
  if (!read_field(file, field, 4)) return -1;
  const uint8_t coding = field[0]; // the upper three bytes are not examined
  if (!read_field(file, field, 4)) return -1;
  const uint16_t width = read_le16(field);
  if (!read_field(file, field, 4)) return -1;
  uint16_t height = read_le16(field);
  if (coding != CODING_RAW && coding != CODING_RUNS) return -1;
  if (width == 0 || height == 0) return -1;

  const int16_t units = row_units_of(width);
  const uint32_t unit_pixels = uint32_t{static_cast<uint16_t>(units)} * ROW_UNIT_PIXELS;
  const uint32_t stored = width < unit_pixels ? width : unit_pixels;
  image_width = static_cast<uint16_t>(stored);

  const uint32_t used = stored / 4;
  const uint32_t raw_size = (uint32_t{width} + 3) / 4;
  const uint32_t rest = raw_size - used;

  const uint32_t capacity = 4 * static_cast<uint32_t>(rows_per_bank_of(units));
  if (height > capacity) {
    // The file's first rows are the picture's bottom: pass them over.
    const uint32_t passed = height - capacity;
    if (coding == CODING_RAW) {
      if (!skip_forward(file, int64_t{passed} * raw_size)) return -1;
    } else {
      for (uint32_t i = 0; i < passed; ++i) {
        uint16_t length = 0;
        if (!read_row_length(file, &length)) return -1;
        if (!skip_forward(file, length == 0 ? int64_t{raw_size} : int64_t{length})) return -1;
      }
    }
    height = static_cast<uint16_t>(capacity);
  }
  image_height = height;

  for (int32_t r = int32_t{height} - 1; r >= 0; --r) {
    uint8_t* row = stored_row_address(r, units);
    uint16_t length = 0;
    if (coding == CODING_RUNS && !read_row_length(file, &length)) return -1;
    if (length == 0) {
      if (file_read(row, used, file) != used) return -1;
      if (!skip_forward(file, rest)) return -1;
    } else if (!read_packed_row(file, length, row, used)) {
      return -1;
    }
  }
  return 0;
}
