/*
 * Turns a refusal code into a sentence with cause and remedy, and reads a picture's size from the
 * start of its file. The two functions share no state and may be called in any order:
 * `refusal_sentence` searches a constant table, while `picture_file_size` opens the file itself
 * and reads 12 or 26 bytes.
 */
#include "host/tools/bmp_diagnosis.h"

#include <array>
#include <cctype>
#include <fstream>
#include <string_view>

#include "device/picture_refusal.h"

namespace vistrell::host {
namespace {

// Remedies used by several entries are named once, so their wording stays the same throughout the
// table.
constexpr std::string_view convert_it = "convert it with 'vistrell-mgb IN OUT.MGB'";
constexpr std::string_view rewrite_it = "convert it with 'vistrell-mgb IN OUT.MGB' or save it as "
                                        "an uncompressed BMP of 1, 4, 8 or 24 bits";
constexpr std::string_view save_again = "convert or save the picture again";

// The views point at string literals, which live as long as the program, so an entry owns nothing.
struct Refusal {
  uint8_t code;
  std::string_view cause;
  std::string_view fix;
};

// Entries are found by code, not by position, so their order is free. A code without an entry
// yields an empty sentence.
constexpr Refusal refusals[] = {
    {REFUSED_CANNOT_OPEN, "the file cannot be opened", "check its name and folder"},
    {REFUSED_NO_STORE, "no memory for the image store", "give the program more far memory"},
    {REFUSED_NO_SCRATCH, "no memory for the loader's row buffer", convert_it},
    {REFUSED_NOT_BMP, "not a BMP file (no \"BM\" signature)", convert_it},
    {REFUSED_HEADER_CUT, "the BMP headers are cut short", save_again},
    {REFUSED_OS2_HEADER, "an OS/2 BMP (12-byte header)", rewrite_it},
    {REFUSED_HEADER_SIZE,
     "a BMP header size the device does not read (it reads 40, 52, 56, 108 and 124)", rewrite_it},
    {REFUSED_DEPTH_16, "16 bits per pixel", rewrite_it},
    {REFUSED_DEPTH_32, "32 bits per pixel", rewrite_it},
    {REFUSED_DEPTH_OTHER, "a depth other than 1, 4, 8 or 24 bits per pixel", rewrite_it},
    {REFUSED_RLE, "the pixel rows are run-length compressed", rewrite_it},
    {REFUSED_BIT_FIELDS, "the pixel rows are compressed as bit fields", rewrite_it},
    {REFUSED_COMPRESSED, "the pixel rows are compressed (JPEG or PNG inside the BMP)", rewrite_it},
    {REFUSED_TOP_DOWN, "the rows are stored top-down (negative height)", rewrite_it},
    {REFUSED_TOO_WIDE, "wider than 32767 pixels",
     "convert it with 'vistrell-mgb IN OUT.MGB --width 4096'"},
    {REFUSED_TOO_TALL, "taller than 32767 rows",
     "convert it with 'vistrell-mgb IN OUT.MGB --height 1008'"},
    {REFUSED_NO_PIXELS, "the picture has no pixels (width or height 0)", save_again},
    {REFUSED_SEEK_FAILED, "the colours-used count asks to pass over more bytes than a file holds",
     rewrite_it},
    {REFUSED_TRUNCATED, "the BMP file ends before its last row", save_again},
    {REFUSED_MGB_HEADER_CUT, "the MGB file ends inside its 12-byte header", save_again},
    {REFUSED_MGB_CODING, "the MGB coding is neither 0 (raw) nor 1 (run-length)", save_again},
    {REFUSED_MGB_NO_PIXELS, "the MGB picture has no pixels (width or height 0)", save_again},
    {REFUSED_MGB_ROW_LENGTH, "an MGB row length is 32768 or more", save_again},
    {REFUSED_MGB_PACKET, "an MGB run-length packet reaches past its row", save_again},
    {REFUSED_MGB_TRUNCATED, "the MGB file ends before its last row", save_again},
};

// Each byte is widened before its shift, so a top byte of 0x80 or more does not run into the sign
// of an `int`. Bytes 80 02 00 00 give 640.
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

} // namespace

std::string refusal_sentence(uint8_t reason) {
  for (const Refusal& r : refusals) {
    if (r.code == reason) return std::string(r.cause) + "; " + std::string(r.fix);
  }
  return "";
}

std::optional<PictureSize> picture_file_size(const std::filesystem::path& file) {
  // Lower-casing makes "A.MGB" count as MGB; any other ending is read with the BMP layout.
  // `tolower` needs the cast, since a negative `char` is outside its range.
  std::string extension = file.extension().string();
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool mgb = extension == ".mgb";
  std::array<uint8_t, 26> header{};
  std::ifstream in(file, std::ios::binary);
  // 12 bytes are the whole MGB header; 26 reach just past the BMP height at offset 22.
  const std::streamsize wanted = mgb ? 12 : 26;
  in.read(reinterpret_cast<char*>(header.data()), wanted);
  // A file that did not open delivers 0 bytes, so this one test covers it as well as a short file.
  if (in.gcount() != wanted) return std::nullopt;
  // Only the low 16 bits count: a stored 0x00010040 gives 64.
  if (mgb) return PictureSize{le32(&header[4]) & 0xFFFF, le32(&header[8]) & 0xFFFF};
  // The signed cast keeps a top-down height negative: 0xFFFFFF10 becomes -240.
  return PictureSize{static_cast<int32_t>(le32(&header[18])),
                     static_cast<int32_t>(le32(&header[22]))};
}

} // namespace vistrell::host
