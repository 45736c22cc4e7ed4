// vistrell-mgb: turns a picture into an MGB file for movie makers.
//
//   vistrell-mgb IN.bmp OUT.mgb [--rle]
//
// The picture goes through the program's own loader into the image store,
// so the MGB file holds exactly the grey levels the device shows, cut to
// what the store holds (4096 pixels wide, the rows that fit). With --rle
// the rows are run-length coded; a row that does not get shorter is kept
// raw (row length 0). Pixels the loader leaves unconverted (the last
// 1-7 pixels of a 1-bit row) are written white. Errors give one line on standard error and exit 2.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli/bmp_diagnosis.h"
#include "host/cli/picture_encoders.h"
#include "host/fs/atomic_file.h"
#include "host/fs/cp932.h"
#include "host/fs/platform.h"
#include "images/bmp.h"
#include "images/image_store.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The MGB file of the picture now in the store.
Bytes encode_store(bool rle) {
  const size_t whole = image_width / 4; // a last partial byte is never shown
  const int16_t units = row_units_of(image_width);
  const auto row = [&](int y) {
    Bytes bytes((size_t{image_width} + 3) / 4, 0);
    const uint8_t* stored = stored_row_address(y, units);
    std::copy(stored, stored + whole, bytes.begin());
    return bytes;
  };
  return vistrell::host::encode_mgb_rows(image_width, image_height,
                                         rle ? vistrell::host::MgbCoding::run_length : vistrell::host::MgbCoding::raw,
                                         row, vistrell::host::LongRows::raw);
}

int fail(const std::string& message) {
  std::cerr << "vistrell-mgb: " << message << "\n";
  return 2;
}

int run(const fs::path& in, const fs::path& out, bool rle) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(in, ec);
  if (ec || !fs::is_regular_file(absolute)) return fail("cannot read " + in.string());
  const auto name = vistrell::host::utf8_to_cp932(absolute.filename().string());
  if (!name) return fail("file name has no code page 932 form: " + in.string());

  vistrell::host::Platform platform;
  vistrell::host::PlatformScope scope(platform);
  std::string error;
  if (!platform.drives().map('C', absolute.parent_path(), &error)) return fail(error);
  if (reserve_image_store() != 0) return fail("no memory for the image store");
  // Pixels a loader does not convert (the last 1-7 of a 1-bit row) are
  // white in the file rather than whatever the fresh banks held.
  for (uint8_t* bank : banks) std::fill_n(bank, bank_rows * ROW_UNIT_BYTES, uint8_t{0});
  const int32_t result = load_picture(("C:\\" + *name).c_str());
  const Bytes file = result == 0 && image_height > 0 ? encode_store(rle) : Bytes{};
  release_image_store();
  if (result == 2) return fail("cannot open " + in.string());
  if (result == 1) {
    const std::string why = vistrell::host::bmp_refusal_reason(absolute);
    return fail(in.string() + ": " + (why.empty() ? "the BMP file ends before its last row" : why));
  }
  if (result != 0) return fail(in.string() + ": the MGB file cannot be read (it ends or breaks at byte " +
                               std::to_string(-(int64_t{result} + 1)) + ")");
  if (file.empty()) return fail("picture has no rows: " + in.string());

  std::string why;
  if (!vistrell::host::write_bytes_atomically(out, file, &why)) return fail("cannot write " + why);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> positional;
  bool rle = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << "usage: vistrell-mgb IN.bmp OUT.mgb [--rle]\n"
                   "Converts a picture (BMP of 1, 4, 8 or 24 bits, or MGB) into an MGB file\n"
                   "with the grey levels the device shows; --rle codes the rows in runs.\n";
      return 0;
    }
    if (arg == "--rle") {
      rle = true;
    } else if (arg.starts_with("--")) {
      return fail("unknown option " + std::string(arg));
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return fail("usage: vistrell-mgb IN.bmp OUT.mgb [--rle]");
  return run(fs::path(positional[0]), fs::path(positional[1]), rle);
}
