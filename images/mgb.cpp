// The reader of MGB pictures: rows already in the store's two-bit packing,
// raw or run-length coded, copied straight into the banks bottom row first.
#include "images/mgb.h"

#include <cstring>

#include "device/arith.h"
#include "device/platform.h"
#include "images/bmp.h"
#include "images/image_store.h"

#include "device/forbidden.h"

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

enum : uint32_t {
  MAX_USED_BYTES = 1024, // whole bytes of a stored row of 4096 pixels
  OVER_COPY = 64,        // fixed size of the moves that decode a packet
  SHORT_COPY = 16,       // first move of a literal; most are no longer
  RUN_COPY = 48,         // first move of a run; most are no longer
  WINDOW_BYTES = 131072, // refills of 96 KiB or more; the longest row with its length is 32 KiB
  FIRST_REFILL = 65536,  // the header's refill: a tall raw picture's bottom rows are passed over
  PAGE_BYTES = 4096      // refills land at their file offset's place in a page (see window_take)
};

// The whole file, header and rows, is taken from a window of it read in
// large requests: some 1000 short requests a picture cost more than the
// bytes, and a request larger than the file layer's own buffer goes
// straight into the window instead of through that buffer (the header
// read on its own would first fill that buffer, to be copied again).
// Every take from the window behaves as the file read it stands for (a
// short take only at the end of the file); the file itself is ahead of the
// window's unread bytes until window_settle puts it back where those reads
// would have left it. The padding lets a literal be moved in whole
// OVER_COPY blocks past the last byte read; the page in front lets the
// unread bytes move to where a refill lands well (see window_take).
alignas(PAGE_BYTES) uint8_t window[PAGE_BYTES + WINDOW_BYTES + OVER_COPY];
uint32_t window_next;   // first unread byte of the window
uint32_t window_filled; // end of the file's bytes in the window
uint32_t window_page;   // file offset of the byte after them, mod PAGE_BYTES
uint32_t window_limit;  // most bytes a refill asks for: FIRST_REFILL, then WINDOW_BYTES
dos_file* window_file;

// Starts taking from `file` at its present position.
void window_open(dos_file* file) {
  window_file = file;
  window_next = 0;
  window_filled = 0;
  window_limit = FIRST_REFILL;
  const int32_t at = file_tell(file);
  window_page = at > 0 ? static_cast<uint32_t>(at) % PAGE_BYTES : 0u;
}

// Takes up to `bytes` (at most WINDOW_BYTES / 4) bytes as one read of the
// file would: *data points at them, the count comes back (fewer only when
// the file ends first, which takes all that is left). A refill reads into
// the window at the same offset within a page as the bytes have in the
// file: the kernel's copy to a destination a few bytes past its source's
// place in a page runs several times slower on some CPUs.
uint32_t window_take(uint32_t bytes, const uint8_t** data) {
  uint32_t there = window_filled - window_next;
  if (there < bytes) {
    const uint32_t start = (window_page + PAGE_BYTES - there % PAGE_BYTES) % PAGE_BYTES;
    std::memmove(window + start, window + window_next, there);
    window_next = start;
    // Never fewer than the take needs: it asks for at most a quarter of
    // the window, and the limit is half of it or more.
    const uint32_t room = WINDOW_BYTES - there;
    const uint32_t asked = room < window_limit ? room : window_limit;
    const uint32_t got = file_read(window + start + there, asked, window_file);
    window_limit = WINDOW_BYTES;
    window_filled = start + there + got;
    window_page = (window_page + got) % PAGE_BYTES;
    there += got;
  }
  const uint32_t taken = there < bytes ? there : bytes;
  *data = window + window_next;
  window_next += taken;
  return taken;
}

// Passes over `bytes` as a forward seek would; false when it fails.
bool window_skip(uint32_t bytes) {
  const uint32_t there = window_filled - window_next;
  if (bytes <= there) {
    window_next += bytes;
    return true;
  }
  window_next = 0;
  window_filled = 0;
  window_page = (window_page + (bytes - there)) % PAGE_BYTES;
  return skip_forward(window_file, int64_t{bytes} - there);
}

// Moves the file back to the first byte not taken from the window.
void window_settle() {
  const uint32_t unread = window_filled - window_next;
  if (unread > 0) file_seek(window_file, -static_cast<int32_t>(unread), FILE_SEEK_CUR);
  window_next = 0;
  window_filled = 0;
}

// True for a row length within the format; a longer one sets load_refusal.
bool length_in_format(uint16_t length) {
  if (length <= MAX_ROW_LENGTH) return true;
  load_refusal = REFUSED_MGB_ROW_LENGTH;
  return false;
}

// Takes the 2-byte length of a run-length row into *length; false on a
// short read or a length beyond 32767.
bool read_row_length(uint16_t* length) {
  const uint8_t* field = nullptr;
  if (window_take(2, &field) != 2) return false;
  *length = read_le16(field);
  return length_in_format(*length);
}

// The length of the next run-length row when it was read ahead together
// with the row before it (one read per row instead of two).
struct row_length {
  bool known;     // value holds the next row's length field
  uint16_t value; // that field
};

// Takes the next row's length: the one read ahead, else from the file.
// False on a short read or a length beyond 32767.
bool take_length(row_length* ahead, uint16_t* length) {
  if (!ahead->known) return read_row_length(length);
  ahead->known = false;
  *length = ahead->value;
  return length_in_format(*length);
}

// Keeps a length read ahead; `complete` false means the file ended inside
// it, which fails as reading it by itself would.
bool keep_length(row_length* ahead, bool complete, const uint8_t* field) {
  if (!complete) return false;
  ahead->known = true;
  ahead->value = read_le16(field);
  return true;
}

// One row as it decodes, before it goes to the store; the padding takes
// what the block moves write past the row's used bytes.
uint8_t decoded_row[MAX_USED_BYTES + OVER_COPY];

// Decodes the packets of a row that came in whole (`length` bytes at
// `packets`, readable OVER_COPY bytes further) into decoded_row, at most
// `used` bytes; *filled gets the bytes decoded. A run is one move of
// RUN_COPY bytes and more only when it is longer, a literal one move of
// SHORT_COPY bytes and more only when it is longer: a move may write past
// the packet's count (later packets write over it) and past the used
// bytes (into the padding), so every packet of the row, the last ones
// too, costs few branches to guess wrong and few stores. False for a
// packet that reaches past the row's length.
bool decode_whole_row(const uint8_t* packets, uint32_t length, uint32_t used, uint32_t* filled) {
  const uint8_t* in = packets;
  const uint8_t* const in_end = packets + length;
  uint32_t done = 0; // bytes the packets so far stand for; may pass used
  bool ok = true;
  while (in < in_end && done < used) {
    const uint32_t header = *in;
    uint8_t* const out = decoded_row + done;
    // A second move of OVER_COPY bytes only while that many are left to
    // fill: the padding takes one move past the used bytes, not two.
    if ((header & RUN_FLAG) != 0) {
      const uint32_t count = header - RUN_FLAG;
      if (in_end - in < 2) {
        ok = false; // the run's value is not in the row
        break;
      }
      const uint8_t value = in[1];
      std::memset(out, value, RUN_COPY);
      if (count > RUN_COPY) {
        std::memset(out + RUN_COPY, value, OVER_COPY - RUN_COPY);
        if (count > OVER_COPY && used - done > OVER_COPY)
          std::memset(out + OVER_COPY, value, OVER_COPY);
      }
      in += 2;
      done += count;
    } else {
      // Without the run flag the header is the count itself.
      if (header >= static_cast<uint32_t>(in_end - in)) {
        ok = false; // the literal's bytes reach past the row
        break;
      }
      std::memcpy(out, in + 1, SHORT_COPY);
      if (header > SHORT_COPY) {
        std::memcpy(out + SHORT_COPY, in + 1 + SHORT_COPY, OVER_COPY - SHORT_COPY);
        if (header > OVER_COPY && used - done > OVER_COPY)
          std::memcpy(out + OVER_COPY, in + 1 + OVER_COPY, OVER_COPY);
      }
      in += 1 + header;
      done += header;
    }
  }
  *filled = done < used ? done : used;
  return ok;
}

// Decodes the packets of a row that the file cut short (`got` of its
// `length` bytes at `packets`): the packets that are there still count, a
// cut literal as far as it goes; the row fails all the same. *filled gets
// the bytes decoded.
void decode_cut_row(const uint8_t* packets, uint32_t length, uint32_t got, uint32_t used,
                    uint32_t* filled) {
  uint32_t consumed = 0;
  uint32_t done = 0;
  while (consumed < length && done < used && consumed < got) {
    const uint32_t header = packets[consumed];
    consumed += 1;
    const uint32_t count = header & COUNT_MASK;
    const uint32_t room = used - done;
    uint32_t taken = count < room ? count : room;
    uint8_t* dst = decoded_row + done;
    if ((header & RUN_FLAG) != 0) {
      if (consumed + 1 > length || consumed >= got) break;
      std::memset(dst, packets[consumed], taken);
      consumed += 1;
    } else {
      if (consumed + count > length) break;
      const uint32_t there = got - consumed;
      const bool cut = taken > there;
      if (cut) taken = there;
      std::memcpy(dst, packets + consumed, taken);
      consumed += taken;
      if (cut) {
        done += taken;
        break;
      }
    }
    done += taken;
  }
  *filled = done;
}

// Decodes one run-length row of `length` packet bytes into `row`, which
// takes `used` bytes. The packets come in one read and decode into
// decoded_row; then the bytes decoded go to the store row in one move, so
// the rest of the store row keeps its content. What decodes beyond the
// used bytes is dropped; a packet that reaches past the row's length is
// refused. When the file ends inside the row, the packets that are there
// still count (a cut literal as far as it goes) and the row fails. With
// `next` the following row's 2-byte length comes in the same read (see
// take_length).
bool read_packed_row(uint16_t length, uint8_t* row, uint32_t used, row_length* next) {
  const uint32_t wanted = uint32_t{length} + (next != nullptr ? 2 : 0);
  const uint8_t* packets = nullptr;
  const uint32_t got = window_take(wanted, &packets);
  uint32_t filled = 0;
  bool ok = false;
  if (got >= length) {
    ok = decode_whole_row(packets, length, used, &filled);
  } else {
    decode_cut_row(packets, length, got, used, &filled);
  }
  std::memcpy(row, decoded_row, filled);
  if (!ok) {
    if (got >= length) load_refusal = REFUSED_MGB_PACKET; // else the file ended inside the row
    return false;
  }
  if (next != nullptr) return keep_length(next, got == wanted, packets + length);
  return true;
}

// Passes over `bytes` bytes of a row and reads the next row's length with
// them (into *next) in one read. A file that ends first fails, the
// position at its end, as a failed seek leaves it.
bool pass_over(uint32_t bytes, row_length* next) {
  const uint32_t wanted = bytes + (next != nullptr ? 2 : 0);
  const uint8_t* data = nullptr;
  const uint32_t got = window_take(wanted, &data);
  if (got < bytes) return false;
  return next == nullptr || keep_length(next, got == wanted, data + bytes);
}

// Reads a raw row of `raw_size` bytes into `row`, which takes the first
// `used` of them; the rest are passed over. A file that ends first fails,
// with the bytes that were there in the row.
bool read_raw_row(uint8_t* row, uint32_t used, uint32_t raw_size) {
  const uint8_t* data = nullptr;
  const uint32_t got = window_take(used, &data);
  std::memcpy(row, data, got);
  return got == used && window_skip(raw_size - used);
}

// The rows of a run-length picture of `height` rows in the file, `raw_size`
// bytes each when not coded, into a store that keeps `capacity` rows of
// `used` bytes; sets image_height before the first stored row.
bool read_run_rows(uint16_t height, uint32_t raw_size, uint32_t used, uint32_t capacity,
                   int16_t units) {
  row_length ahead{false, 0};
  if (height > capacity) {
    // The file's first rows are the picture's bottom: pass them over.
    const uint32_t passed = height - capacity;
    for (uint32_t i = 0; i < passed; ++i) {
      uint16_t length = 0;
      if (!take_length(&ahead, &length)) return false;
      // Read the next length along unless nothing follows (no store).
      const bool more = i + 1 < passed || capacity > 0;
      if (!pass_over(length == 0 ? raw_size : length, more ? &ahead : nullptr)) return false;
    }
    height = static_cast<uint16_t>(capacity);
  }
  image_height = height;

  for (int32_t r = int32_t{height} - 1; r >= 0; --r) {
    uint8_t* row = stored_row_address(r, units);
    uint16_t length = 0;
    if (!take_length(&ahead, &length)) return false;
    if (length == 0) {
      if (!read_raw_row(row, used, raw_size)) return false;
    } else if (!read_packed_row(length, row, used, r > 0 ? &ahead : nullptr)) {
      return false;
    }
  }
  return true;
}

// The rows of a raw picture of `height` rows in the file, `raw_size`
// bytes each, into a store that keeps `capacity` rows of `used` bytes;
// sets image_height before the first stored row.
bool read_raw_rows(uint16_t height, uint32_t raw_size, uint32_t used, uint32_t capacity,
                   int16_t units) {
  if (height > capacity) {
    // The file's first rows are the picture's bottom: pass them over.
    const uint32_t passed = (uint32_t{height} - capacity) * raw_size;
    if (!window_skip(passed)) return false;
    height = static_cast<uint16_t>(capacity);
  }
  image_height = height;
  for (int32_t r = int32_t{height} - 1; r >= 0; --r) {
    if (!read_raw_row(stored_row_address(r, units), used, raw_size)) return false;
  }
  return true;
}

// The header and the rows of an MGB file taken from the window: see
// read_mgb.
bool read_mgb_from_window() {
  const uint8_t* field = nullptr; // valid until the next take
  load_refusal = REFUSED_MGB_HEADER_CUT;
  if (window_take(4, &field) != 4) return false;
  const uint8_t coding = field[0]; // the upper three bytes are not examined
  if (window_take(4, &field) != 4) return false;
  const uint16_t width = read_le16(field);
  if (window_take(4, &field) != 4) return false;
  const uint16_t height = read_le16(field);
  load_refusal = REFUSED_MGB_CODING;
  if (coding != CODING_RAW && coding != CODING_RUNS) return false;
  load_refusal = REFUSED_MGB_NO_PIXELS;
  if (width == 0 || height == 0) return false;
  // Every later failure is a file that ends before its last stored row,
  // unless a row's length or packets say otherwise.
  load_refusal = REFUSED_MGB_TRUNCATED;

  const int16_t units = row_units_of(width);
  const uint32_t unit_pixels = uint32_t{static_cast<uint16_t>(units)} * ROW_UNIT_PIXELS;
  const uint32_t stored = width < unit_pixels ? width : unit_pixels;
  image_width = static_cast<uint16_t>(stored);

  const uint32_t used = stored / 4;
  const uint32_t raw_size = (uint32_t{width} + 3) / 4;
  const uint32_t capacity = 4 * static_cast<uint32_t>(rows_per_bank_of(units));
  const bool ok = coding == CODING_RUNS ? read_run_rows(height, raw_size, used, capacity, units)
                                        : read_raw_rows(height, raw_size, used, capacity, units);
  if (ok) load_refusal = REFUSED_NOTHING;
  return ok;
}

} // namespace

// Reads an open MGB file from its first byte into the store: header, then
// the top rows that fit (bottom row first in the file), each cut at 4096
// pixels. Sets image_width once the header is accepted and image_height
// before the first row. 0 when every stored row was read, -1 otherwise,
// with load_refusal set to why; the file is left where reading it
// field by field and row by row would have stopped.
int16_t read_mgb(dos_file* file) {
  window_open(file);
  const bool ok = read_mgb_from_window();
  window_settle();
  return ok ? 0 : -1;
}
