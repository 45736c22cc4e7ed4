// The tools explain a refused BMP from its headers: each kind of file the
// device cannot show gets a reason naming it, a usable one none.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/tools/bmp_diagnosis.h"

namespace {

namespace fs = std::filesystem;

// A 54-byte BMP header of a 4 x 2 picture, before any change.
std::vector<uint8_t> header(uint32_t info_size, uint16_t bits, uint32_t compression,
                            int32_t height) {
  std::vector<uint8_t> h(54, 0);
  const auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  h[0] = 'B';
  h[1] = 'M';
  put(14, info_size, 4);
  put(18, 4, 4);
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, bits, 2);
  put(30, compression, 4);
  return h;
}

TEST(BmpDiagnosis, NamesWhatTheDeviceCannotShow) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason_part; // "" for a usable file
  };
  std::vector<uint8_t> not_bmp = header(40, 8, 0, 2);
  not_bmp[0] = 'P';
  std::vector<uint8_t> cut = header(40, 8, 0, 2);
  cut.resize(30);
  const Case cases[] = {
      {"usable", header(40, 8, 0, 2), ""},
      {"usable_v5", header(124, 24, 0, 2), ""},
      {"signature", not_bmp, "no \"BM\" signature"},
      {"os2", header(12, 8, 0, 2), "OS/2"},
      {"odd_header", header(64, 8, 0, 2), "header of 64 bytes"},
      {"sixteen_bits", header(40, 16, 0, 2), "16 bits per pixel"},
      {"compressed", header(40, 8, 1, 2), "compressed (compression 1)"},
      {"top_down", header(40, 8, 0, -2), "top-down"},
      {"no_rows", header(40, 8, 0, 0), "no pixels"},
      {"short", cut, "cut short"},
  };
  const fs::path folder = fs::temp_directory_path() / ("vistrell-bmp-diagnosis-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder / (std::string(c.name) + ".bmp");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    const std::string reason = vistrell::host::bmp_refusal_reason(file);
    if (std::string(c.reason_part).empty()) {
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_NE(reason.find(c.reason_part), std::string::npos) << reason;
    }
  }
  fs::remove_all(folder);
}

} // namespace
