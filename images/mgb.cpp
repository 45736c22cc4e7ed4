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

// The length of the next run-length row when it was read ahead together
// with the row before it (one request per row instead of two).
struct row_length {
  bool known;     // value holds the next row's length field
  uint16_t value; // that field
};

// Takes the next row's length: the one read ahead, else from the file.
// False on a short read or a length beyond 32767.
bool take_length(dos_file* file, row_length* ahead, uint16_t* length) {
  if (!ahead->known) return read_row_length(file, length);
  ahead->known = false;
  *length = ahead->value;
  return *length <= MAX_ROW_LENGTH;
}

// Keeps a length read ahead; `complete` false means the file ended inside
// it, which fails as reading it by itself would.
bool keep_length(row_length* ahead, bool complete, const uint8_t* field) {
  if (!complete) return false;
  ahead->known = true;
  ahead->value = read_le16(field);
  return true;
}

enum : uint32_t {
  MAX_USED_BYTES = 1024, // whole bytes of a stored row of 4096 pixels
  SLACK = 16             // room for the last 16-byte move of a packet
};
uint8_t packet_bytes[uint32_t{MAX_ROW_LENGTH} + 2 + SLACK]; // one run-length row and the next row's length, read in one request
uint8_t decoded_row[MAX_USED_BYTES + SLACK];  // one row as it decodes, before it goes to the store

// Decodes one run-length row of `length` packet bytes into `row`, which
// takes `used` bytes. The packets are read in one request and decoded in
// 16-byte moves into decoded_row (whose slack takes the overshoot); then
// the bytes decoded go to the store row in one move, so the rest of the
// store row keeps its content. What decodes beyond the used bytes is
// dropped; a packet that reaches past the row's length is refused. When
// the file ends inside the row, the packets that are there still count
// (a cut literal as far as it goes) and the row fails. With `next` the
// following row's 2-byte length comes in the same request (see
// take_length).
bool read_packed_row(dos_file* file, uint16_t length, uint8_t* row, uint32_t used,
                     row_length* next) {
  const uint32_t wanted = uint32_t{length} + (next != nullptr ? 2 : 0);
  const uint32_t got = file_read(packet_bytes, wanted, file);
  uint32_t consumed = 0;
  uint32_t filled = 0;
  bool ok = got >= length;
  while (consumed < length && filled < used) {
    if (consumed >= got) {
      ok = false;
      break;
    }
    const uint32_t header = packet_bytes[consumed];
    consumed += 1;
    const uint32_t count = header & COUNT_MASK;
    const uint32_t room = used - filled;
    uint32_t taken = count < room ? count : room;
    uint8_t* dst = decoded_row + filled;
    if ((header & RUN_FLAG) != 0) {
      if (consumed + 1 > length || consumed >= got) {
        ok = false;
        break;
      }
      uint8_t pattern[SLACK];
      std::memset(pattern, packet_bytes[consumed], SLACK);
      for (uint32_t i = 0; i < taken; i += SLACK) std::memcpy(dst + i, pattern, SLACK);
      consumed += 1;
    } else {
      if (consumed + count > length) {
        ok = false;
        break;
      }
      const uint32_t there = got - consumed;
      const bool cut = taken > there;
      if (cut) taken = there;
      const uint8_t* src = packet_bytes + consumed;
      for (uint32_t i = 0; i < taken; i += SLACK) std::memcpy(dst + i, src + i, SLACK);
      consumed += taken;
      if (cut) {
        filled += taken;
        ok = false;
        break;
      }
    }
    filled += taken;
  }
  std::memcpy(row, decoded_row, filled);
  if (!ok) return false;
  if (next != nullptr) return keep_length(next, got == wanted, packet_bytes + length);
  return true;
}

// Passes over `bytes` bytes of a row and reads the next row's length with
// them (into *next) in one request when they fit the packet buffer; else
// seeks. Reading instead of seeking is cheaper for the many short rows at
// the bottom of a tall picture. A file that ends first fails, the position
// at its end, as a failed seek leaves it.
bool pass_over(dos_file* file, uint32_t bytes, row_length* next) {
  if (bytes + 2 > uint32_t{MAX_ROW_LENGTH} + 2) return skip_forward(file, bytes);
  const uint32_t wanted = bytes + (next != nullptr ? 2 : 0);
  const uint32_t got = file_read(packet_bytes, wanted, file);
  if (got < bytes) return false;
  return next == nullptr || keep_length(next, got == wanted, packet_bytes + bytes);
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
  row_length ahead{false, 0};
  if (height > capacity) {
    // The file's first rows are the picture's bottom: pass them over.
    const uint32_t passed = height - capacity;
    if (coding == CODING_RAW) {
      if (!skip_forward(file, int64_t{passed} * raw_size)) return -1;
    } else {
      for (uint32_t i = 0; i < passed; ++i) {
        uint16_t length = 0;
        if (!take_length(file, &ahead, &length)) return -1;
        // Read the next length along unless nothing follows (no store).
        const bool more = i + 1 < passed || capacity > 0;
        if (!pass_over(file, length == 0 ? raw_size : length, more ? &ahead : nullptr)) return -1;
      }
    }
    height = static_cast<uint16_t>(capacity);
  }
  image_height = height;

  for (int32_t r = int32_t{height} - 1; r >= 0; --r) {
    uint8_t* row = stored_row_address(r, units);
    uint16_t length = 0;
    if (coding == CODING_RUNS && !take_length(file, &ahead, &length)) return -1;
    if (length == 0) {
      if (file_read(row, used, file) != used) return -1;
      if (!skip_forward(file, rest)) return -1;
    } else if (!read_packed_row(file, length, row, used, r > 0 ? &ahead : nullptr)) {
      return -1;
    }
  }
  return 0;
}
