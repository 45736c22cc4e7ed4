// The picture loader's entry point and the BMP reader: header checks, the
// palette turned into grey levels, and pixel rows of 1, 4, 8 or 24 bits
// converted four pixels at a time into store bytes, bottom row first.
#include "images/bmp.h"

#include <cstddef>

#include "device/arith.h"
#include "device/platform.h"
#include "images/image_store.h"
#include "images/mgb.h"

#include "device/forbidden.h"

// Entry n: the four pixels of the bits of n (most significant leftmost),
// level 0 for a set bit and 3 for a clear one, leftmost in bits 0-1.
const uint8_t nibble_expand[16] = {0xFF, 0x3F, 0xCF, 0x0F, 0xF3, 0x33, 0xC3, 0x03,
                                   0xFC, 0x3C, 0xCC, 0x0C, 0xF0, 0x30, 0xC0, 0x00};

uint8_t load_refusal = REFUSED_NOTHING; // why the last load_picture failed; see picture_refusal

namespace {

enum : uint32_t {
  FILE_HEADER_BYTES = 14,
  INFO_HEADER_BYTES = 40,  // the part of the information header that is read
  HEADER_BYTES = 54,       // both headers
  PALETTE_ENTRY_BYTES = 4, // blue, green, red, unused
  PALETTE_LIMIT = 256,
  MAX_GROUP_BYTES = 12 // four 24-bit pixels
};

// Offsets of the header fields that matter.
enum : uint32_t {
  AT_SIGNATURE = 0,
  AT_INFO_SIZE = 14,
  AT_WIDTH = 18,
  AT_HEIGHT = 22,
  AT_BITS = 28,
  AT_COMPRESSION = 30,
  AT_COLOURS_USED = 46
};

enum : uint16_t { BMP_SIGNATURE = 0x4D42 }; // "BM"
enum : uint32_t { OS2_INFO_BYTES = 12 };
enum : uint32_t {
  COMPRESSION_RLE8 = 1,
  COMPRESSION_RLE4 = 2,
  COMPRESSION_BIT_FIELDS = 3,
  COMPRESSION_ALPHA_BIT_FIELDS = 6
};
enum : int32_t { MAX_FIELD_SIZE = 32767 }; // widths and heights beyond read as 16-bit negatives

// Information header sizes that tools write: 40 (Windows 3), 52 and 56
// (with bit masks), 108 (version 4) and 124 (version 5). The colour table
// follows the header, whatever its size.
bool known_info_size(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Why the first `got` bytes of a BMP header (54 when all came) make the
// file unusable, REFUSED_NOTHING when they do not. Refuses exactly what
// load_bmp refuses before its seeks; the order only picks the likeliest
// cause: the signature, then the header's size, depth and compression.
uint8_t header_refusal(const uint8_t* header, uint32_t got) {
  if (got < 2 || read_le16(header + AT_SIGNATURE) != BMP_SIGNATURE) return REFUSED_NOT_BMP;
  if (got >= AT_INFO_SIZE + 4 && read_le32(header + AT_INFO_SIZE) == OS2_INFO_BYTES) {
    return REFUSED_OS2_HEADER;
  }
  if (got < HEADER_BYTES) return REFUSED_HEADER_CUT;
  if (!known_info_size(read_le32(header + AT_INFO_SIZE))) return REFUSED_HEADER_SIZE;
  const uint16_t bits = read_le16(header + AT_BITS);
  if (bits == 16) return REFUSED_DEPTH_16;
  if (bits == 32) return REFUSED_DEPTH_32;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return REFUSED_DEPTH_OTHER;
  const uint32_t compression = read_le32(header + AT_COMPRESSION);
  // Compressed rows read as plain ones would show garbage as success.
  if (compression == COMPRESSION_RLE8 || compression == COMPRESSION_RLE4) return REFUSED_RLE;
  if (compression == COMPRESSION_BIT_FIELDS || compression == COMPRESSION_ALPHA_BIT_FIELDS) {
    return REFUSED_BIT_FIELDS;
  }
  if (compression != 0) return REFUSED_COMPRESSED;
  return REFUSED_NOTHING;
}

// Why a width and height (the 32-bit header fields) give no picture once
// read as 16-bit numbers: top-down rows, too wide, too tall or empty.
uint8_t size_refusal(int32_t width, int32_t height) {
  if (height < 0) return REFUSED_TOP_DOWN;
  if (width > MAX_FIELD_SIZE) return REFUSED_TOO_WIDE;
  if (height > MAX_FIELD_SIZE) return REFUSED_TOO_TALL;
  return REFUSED_NO_PIXELS;
}

// The weighted channels of the grey formula, 11 blue + 59 green + 30 red,
// as tables: their sum divided by 100 is the grey value 0-255.
struct channel_weights {
  uint16_t blue[256];  // 11 x value
  uint16_t green[256]; // 59 x value
  uint16_t red[256];   // 30 x value
};
constexpr channel_weights make_weights() {
  channel_weights w{};
  for (uint16_t v = 0; v < 256; ++v) {
    w.blue[v] = static_cast<uint16_t>(11 * v);
    w.green[v] = static_cast<uint16_t>(59 * v);
    w.red[v] = static_cast<uint16_t>(30 * v);
  }
  return w;
}
constexpr channel_weights weights = make_weights(); // tables of the grey formula

// Grey level of a weighted sum: grey = sum div 100 below 80 is black (3),
// below 160 dark grey (2), below 224 light grey (1), else white (0).
// Comparing the sum with 100 x each bound gives the same answer.
inline uint8_t level_of_sum(uint32_t sum) {
  return static_cast<uint8_t>(3u - static_cast<uint32_t>(sum >= 8000u) -
                              static_cast<uint32_t>(sum >= 16000u) -
                              static_cast<uint32_t>(sum >= 22400u));
}
inline uint8_t level_of_bgr(const uint8_t* p) {
  return level_of_sum(uint32_t{weights.blue[p[0]]} + weights.green[p[1]] + weights.red[p[2]]);
}

// Converts `groups` groups of four 24-bit pixels into store bytes.
void convert_24(const uint8_t* src, uint8_t* dst, uint32_t groups) {
  for (uint32_t g = 0; g < groups; ++g, src += 12) {
    dst[g] = static_cast<uint8_t>(level_of_bgr(src) | (level_of_bgr(src + 3) << 2) |
                                  (level_of_bgr(src + 6) << 4) | (level_of_bgr(src + 9) << 6));
  }
}

// Converts `groups` groups of four palette indices through the grey map.
void convert_8(const uint8_t* src, uint8_t* dst, uint32_t groups, const uint8_t* map) {
  for (uint32_t g = 0; g < groups; ++g, src += 4) {
    dst[g] = static_cast<uint8_t>(map[src[0]] | (map[src[1]] << 2) | (map[src[2]] << 4) |
                                  (map[src[3]] << 6));
  }
}

// Converts `groups` pairs of 4-bit bytes; `pairs` gives the two levels of a
// byte (high nibble first) already packed into four bits.
void convert_4(const uint8_t* src, uint8_t* dst, uint32_t groups, const uint8_t* pairs) {
  for (uint32_t g = 0; g < groups; ++g, src += 2) {
    dst[g] = static_cast<uint8_t>(pairs[src[0]] | (pairs[src[1]] << 4));
  }
}

// Converts `groups` bytes of eight 1-bit pixels into two store bytes each;
// `expand` gives both bytes of a source byte, the left one in the low half.
void convert_1(const uint8_t* src, uint8_t* dst, uint32_t groups, const uint16_t* expand) {
  for (uint32_t g = 0; g < groups; ++g) {
    const uint16_t both = expand[src[g]];
    dst[2 * g] = low8u(both);
    dst[2 * g + 1] = low8u(both >> 8);
  }
}

// How one row of a given depth is read and converted.
struct row_shape {
  uint32_t group_bytes; // source bytes converted together
  uint32_t used;        // source bytes of a row that are converted
  int32_t stride;       // source bytes from one row to the next
};

// The shape of a row of `width` pixels (stored: `stored`) at `bits` bits;
// false for a depth the reader does not know.
bool shape_of(uint16_t bits, int32_t width, int32_t stored, row_shape* shape) {
  const auto round4 = [](int32_t bytes) { return (bytes + 3) / 4 * 4; };
  const uint32_t quads = static_cast<uint32_t>(stored / 4);
  switch (bits) {
  case 1:
    *shape = {1, static_cast<uint32_t>(stored / 8), round4((width + 7) / 8)};
    return true;
  case 4:
    *shape = {2, quads * 2, round4((width + 1) / 2)};
    return true;
  case 8:
    *shape = {4, quads * 4, round4(width)};
    return true;
  case 24:
    *shape = {12, quads * 12, round4(3 * width)};
    return true;
  default:
    return false;
  }
}

// Seeks `bytes` forward (0 is no move); false when the seek fails or the
// distance is beyond what a file position can hold.
bool skip_forward(dos_file* file, int64_t bytes) {
  if (bytes <= 0) return true;
  if (bytes > INT32_MAX) return false;
  return file_seek(file, static_cast<int32_t>(bytes), FILE_SEEK_CUR) == 0;
}

// True when the last four bytes of `path` are ".MGB" in any ASCII case.
bool names_mgb(const char* path) {
  size_t length = 0;
  while (path[length] != '\0')
    ++length;
  if (length < 4) return false;
  const char* end = path + length - 4;
  const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  return end[0] == '.' && upper(end[1]) == 'M' && upper(end[2]) == 'G' && upper(end[3]) == 'B';
}

// The MGB branch: reads the picture and turns a failure into -1 - P, with
// P the file position where the reader stopped.
int32_t load_mgb(dos_file* file) {
  const int16_t result = read_mgb(file);
  int32_t position = file_tell(file);
  file_close(file);
  if (result == 0) {
    load_refusal = REFUSED_NOTHING;
    return 0;
  }
  if (position < 0) position = 0; // an untold position still reads as a failure
  return sub32(-1, position);
}

// Fills the grey map from the colour table: `entries` entries (none when
// 0 or less), the rest white. False when the table is short.
bool read_palette(dos_file* file, int32_t entries) {
  int32_t read = 0;
  if (entries > 0) {
    const uint32_t bytes = static_cast<uint32_t>(entries) * PALETTE_ENTRY_BYTES;
    uint8_t* staging = banks[STORE_BANKS - 1];
    if (staging != nullptr && static_cast<int64_t>(bytes) < int64_t{bank_rows} * ROW_UNIT_BYTES) {
      // The fourth bank stages the table; the picture overwrites it later.
      if (file_read(staging, bytes, file) != bytes) return false;
      for (int32_t i = 0; i < entries; ++i)
        grey_map[i] = grey_level_of(staging + 4 * i);
    } else {
      for (int32_t i = 0; i < entries; ++i) {
        uint8_t entry[PALETTE_ENTRY_BYTES];
        if (file_read(entry, PALETTE_ENTRY_BYTES, file) != PALETTE_ENTRY_BYTES) return false;
        grey_map[i] = grey_level_of(entry);
      }
    }
    read = entries;
  }
  for (int32_t i = read; i < static_cast<int32_t>(PALETTE_LIMIT); ++i)
    grey_map[i] = 0;
  return true;
}

// The BMP branch of load_picture after the file is open: 0 loaded, 1 not
// (load_refusal says why).
int32_t load_bmp(dos_file* file) {
  uint8_t header[HEADER_BYTES];
  load_refusal = header_refusal(header, file_read(header, HEADER_BYTES, file));
  if (load_refusal != REFUSED_NOTHING) return 1;
  const uint16_t bits = read_le16(header + AT_BITS);
  const uint32_t info_size = read_le32(header + AT_INFO_SIZE);
  if (info_size > INFO_HEADER_BYTES &&
      file_seek(file, static_cast<int32_t>(FILE_HEADER_BYTES + info_size), FILE_SEEK_SET) != 0) {
    load_refusal = REFUSED_HEADER_CUT;
    return 1;
  }

  int32_t entries = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  const uint32_t colours_used = read_le32(header + AT_COLOURS_USED);
  if (colours_used != 0) {
    entries = low16s(colours_used);
    if (entries > static_cast<int32_t>(PALETTE_LIMIT)) entries = PALETTE_LIMIT;
  }
  if (!read_palette(file, entries)) {
    load_refusal = REFUSED_TRUNCATED;
    return 1;
  }
  // Entries beyond the 256th are passed over; the field is an unsigned
  // count, so a top bit set asks for a skip no file position can hold.
  if (colours_used > PALETTE_LIMIT &&
      !skip_forward(file, (int64_t{colours_used} - PALETTE_LIMIT) * PALETTE_ENTRY_BYTES)) {
    load_refusal = REFUSED_SEEK_FAILED;
    return 1;
  }
  const int16_t width = low16s(read_le32(header + AT_WIDTH));
  const int16_t height = low16s(read_le32(header + AT_HEIGHT));
  if (read_bmp_pixels(width, height, bits, file) == 0) return 0;
  if (load_refusal == REFUSED_NO_PIXELS) {
    load_refusal = size_refusal(static_cast<int32_t>(read_le32(header + AT_WIDTH)),
                                static_cast<int32_t>(read_le32(header + AT_HEIGHT)));
  }
  return 1;
}

} // namespace

// Grey level (0 white - 3 black) of a colour given as blue, green, red:
// grey = (11 blue + 59 green + 30 red) div 100, cut at 80, 160 and 224.
uint8_t grey_level_of(const uint8_t* bgr) {
  const int32_t grey = (11 * int32_t{bgr[0]} + 59 * int32_t{bgr[1]} + 30 * int32_t{bgr[2]}) / 100;
  if (grey < 80) return 3;
  if (grey < 160) return 2;
  if (grey < 224) return 1;
  return 0;
}

// Opens `path` ("rb") and loads it into the store: MGB for a name ending
// ".MGB" in any case, BMP otherwise. 0 loaded, 1 unusable BMP, 2 cannot be
// opened, -1 - P an MGB file that failed at position P. Closes the file.
// load_refusal tells why a load failed (REFUSED_NOTHING after a load).
int32_t load_picture(const char* path) {
  load_refusal = REFUSED_NOTHING;
  dos_file* file = file_open(path, "rb");
  if (file == nullptr) {
    load_refusal = REFUSED_CANNOT_OPEN;
    return 2;
  }
  if (names_mgb(path)) return load_mgb(file);
  if (grey_map == nullptr) {
    load_refusal = REFUSED_NO_STORE;
    file_close(file);
    return 1;
  }
  const int32_t result = load_bmp(file);
  file_close(file);
  return result;
}

// Reads the pixel rows of an open BMP file, positioned at its first row,
// into the store: the top rows that fit, each cut at 4096 pixels. Sets
// image_width at once and image_height when all rows are in. 0 when every
// stored row was read, -1 for a bad size or depth, no scratch buffer, a
// short read or a failed seek, with load_refusal set to match.
int16_t read_bmp_pixels(int16_t width, int16_t height, uint16_t bits, dos_file* file) {
  if (height <= 0 || width <= 0) {
    load_refusal = REFUSED_NO_PIXELS;
    return -1;
  }
  const int16_t units = row_units_of(static_cast<uint16_t>(width));
  const int32_t unit_pixels = int32_t{units} * ROW_UNIT_PIXELS;
  const int32_t stored = width < unit_pixels ? width : unit_pixels;
  image_width = static_cast<uint16_t>(stored);

  row_shape shape{};
  if (!shape_of(bits, width, stored, &shape)) {
    load_refusal = REFUSED_DEPTH_OTHER;
    return -1;
  }
  if (scratch_size < static_cast<int32_t>(shape.group_bytes)) {
    load_refusal = REFUSED_NO_SCRATCH;
    return -1;
  }
  // Every later failure is a file that ends before its last stored row.
  load_refusal = REFUSED_TRUNCATED;
  const bool whole_rows = static_cast<uint32_t>(scratch_size) >= shape.used;

  const int32_t capacity = 4 * int32_t{rows_per_bank_of(units)};
  int32_t rows = height;
  if (rows > capacity) {
    // The file's first rows are the picture's bottom: pass them over.
    if (!skip_forward(file, int64_t{rows - capacity} * shape.stride)) return -1;
    rows = capacity;
  }

  // Per-load tables from the grey map: two 4-bit pixels of a byte, and
  // the two store bytes of eight 1-bit pixels.
  uint8_t pairs[256];
  uint16_t expand[256];
  if (bits == 4) {
    for (uint32_t b = 0; b < 256; ++b) {
      pairs[b] = static_cast<uint8_t>(grey_map[b >> 4] | (grey_map[b & 15] << 2));
    }
  } else if (bits == 1) {
    // A white entry 0 means clear bits are white: the table's levels flip.
    const uint8_t flip = grey_map[0] == 0 ? 0xFF : 0x00;
    for (uint32_t b = 0; b < 256; ++b) {
      expand[b] = static_cast<uint16_t>((nibble_expand[b >> 4] ^ flip) |
                                        ((nibble_expand[b & 15] ^ flip) << 8));
    }
  }
  const auto convert = [&](const uint8_t* src, uint8_t* dst, uint32_t groups) {
    switch (bits) {
    case 1:
      convert_1(src, dst, groups, expand);
      break;
    case 4:
      convert_4(src, dst, groups, pairs);
      break;
    case 8:
      convert_8(src, dst, groups, grey_map);
      break;
    default:
      convert_24(src, dst, groups);
      break;
    }
  };
  const uint32_t groups = shape.used / shape.group_bytes;
  const uint32_t out_per_group = bits == 1 ? 2 : 1;
  const int64_t rest = int64_t{shape.stride} - shape.used;

  for (int32_t r = rows - 1; r >= 0; --r) {
    uint8_t* dst = stored_row_address(r, units);
    if (whole_rows) {
      if (file_read(scratch_buffer, shape.used, file) != shape.used) return -1;
      convert(scratch_buffer, dst, groups);
    } else {
      uint8_t group[MAX_GROUP_BYTES];
      for (uint32_t g = 0; g < groups; ++g) {
        if (file_read(group, shape.group_bytes, file) != shape.group_bytes) return -1;
        convert(group, dst + g * out_per_group, 1);
      }
    }
    if (!skip_forward(file, rest)) return -1;
  }
  image_height = static_cast<uint16_t>(rows);
  load_refusal = REFUSED_NOTHING;
  return 0;
}
