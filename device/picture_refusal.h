// Why the program's picture loader refused a picture: a code the loader
// keeps beside its result (images/bmp.h), which the tools turn into a
// sentence a movie maker can act on (host/tools/bmp_diagnosis.h).
#pragma once

#include <cstdint>

enum picture_refusal : uint8_t {
  REFUSED_NOTHING = 0,    // the picture loaded
  REFUSED_CANNOT_OPEN,    // the file cannot be opened (result 2)
  REFUSED_NO_STORE,       // no image store is reserved (out of memory)
  REFUSED_NO_SCRATCH,     // no scratch buffer for a BMP row (out of memory)
  REFUSED_NOT_BMP,        // no "BM" signature
  REFUSED_HEADER_CUT,     // the file ends inside the 54 header bytes
  REFUSED_OS2_HEADER,     // a 12-byte OS/2 information header
  REFUSED_HEADER_SIZE,    // another information header size
  REFUSED_DEPTH_16,       // 16 bits a pixel
  REFUSED_DEPTH_32,       // 32 bits a pixel
  REFUSED_DEPTH_OTHER,    // any other depth but 1, 4, 8 and 24
  REFUSED_RLE,            // run-length compressed rows (compression 1 or 2)
  REFUSED_BIT_FIELDS,     // bit-field rows (compression 3 or 6)
  REFUSED_COMPRESSED,     // any other compression (such as embedded JPEG or PNG)
  REFUSED_TOP_DOWN,       // a negative height: rows stored top row first
  REFUSED_TOO_WIDE,       // a width beyond 32767 pixels
  REFUSED_TOO_TALL,       // a height beyond 32767 rows
  REFUSED_NO_PIXELS,      // a width or height of 0
  REFUSED_SEEK_FAILED,    // a seek the header asks for cannot be made
  REFUSED_TRUNCATED,      // the file ends before its last stored row
  REFUSED_MGB_HEADER_CUT, // an MGB file that ends inside its 12-byte header
  REFUSED_MGB_CODING,     // an MGB coding other than 0 (raw) and 1 (run-length)
  REFUSED_MGB_NO_PIXELS,  // an MGB width or height of 0
  REFUSED_MGB_ROW_LENGTH, // an MGB row length of 32768 or more
  REFUSED_MGB_PACKET,     // an MGB packet that reaches past its row
  REFUSED_MGB_TRUNCATED,  // an MGB file that ends before its last stored row
  PICTURE_REFUSAL_COUNT
};
