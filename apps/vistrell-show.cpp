// vistrell-show: loads pictures into the program's image store with the
// program's own loaders and writes the panel that the viewport copy gives.
//
//   vistrell-show FILE... [--x X] [--y Y] [--wrap FLAGS]
//                 [--fill LEVEL | --screen-byte N] [--far-heap BYTES] --out OUT
//
// OUT ending in .png is a picture of the visible 640 x 240 pixels, ending
// in .bin the raw 61440 bytes of screen memory. Prints one JSON line for
// the last load. A refused picture gets its reason on standard error and
// exit status 1 (OUT is still written); a picture the store cut gets a
// line saying what it kept. Bad arguments exit 2.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/platform.h"
#include "display/screen.h"
#include "host/common/cp932.h"
#include "host/common/png_file.h"
#include "host/platform/handheld_platform.h"
#include "host/tools/bmp_diagnosis.h"
#include "images/bmp.h"
#include "images/image_store.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  std::vector<fs::path> files;
  int16_t x = 0;
  int16_t y = 0;
  uint16_t wrap = 0;
  std::optional<int16_t> fill_level;
  std::optional<uint8_t> screen_byte;
  std::optional<uint64_t> far_heap;
  fs::path out;
  bool help = false; // --help: print the usage and stop
};

// A whole decimal number (optionally signed) within [low, high].
template <typename T>
std::optional<T> parse_number(std::string_view text, int64_t low, int64_t high) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end || value < low || value > high) {
    return std::nullopt;
  }
  return static_cast<T>(value);
}

std::optional<uint64_t> parse_size(std::string_view text) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// Parses the command line; on a mistake writes `error` and gives nullopt.
std::optional<Options> parse(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return o;
    }
    if (!arg.starts_with("--")) {
      o.files.emplace_back(std::string(arg));
      continue;
    }
    if (i + 1 >= argc) {
      error = "option " + std::string(arg) + " needs a value";
      return std::nullopt;
    }
    const std::string_view value = argv[++i];
    bool ok = true;
    if (arg == "--x" || arg == "--y") {
      const auto v = parse_number<int16_t>(value, INT16_MIN, INT16_MAX);
      ok = v.has_value();
      if (ok) (arg == "--x" ? o.x : o.y) = *v;
    } else if (arg == "--wrap") {
      const auto v = parse_number<uint16_t>(value, 0, 3);
      ok = v.has_value();
      if (ok) o.wrap = *v;
    } else if (arg == "--fill") {
      o.fill_level = parse_number<int16_t>(value, 0, 3);
      ok = o.fill_level.has_value();
    } else if (arg == "--screen-byte") {
      o.screen_byte = parse_number<uint8_t>(value, 0, 255);
      ok = o.screen_byte.has_value();
    } else if (arg == "--far-heap") {
      o.far_heap = parse_size(value);
      ok = o.far_heap.has_value();
    } else if (arg == "--out") {
      o.out = std::string(value);
    } else {
      error = "unknown option " + std::string(arg);
      return std::nullopt;
    }
    if (!ok) {
      error = "bad value for " + std::string(arg) + ": " + std::string(value);
      return std::nullopt;
    }
  }
  if (o.files.empty()) {
    error = "no picture file given";
  } else if (o.out.empty()) {
    error = "--out OUT is required";
  } else if (o.out.extension() != ".png" && o.out.extension() != ".bin") {
    error = "OUT must end in .png or .bin";
  } else if (o.fill_level && o.screen_byte) {
    error = "--fill and --screen-byte exclude each other";
  }
  if (!error.empty()) return std::nullopt;
  return o;
}

// A picture file as the program sees it: its folder (mapped as C:) and
// its name in code page 932.
struct DosPicture {
  fs::path file; // as given on the command line
  fs::path folder;
  std::string dos_path;
};

std::optional<DosPicture> dos_picture(const fs::path& file, std::string& error) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(file, ec);
  if (ec || !absolute.has_filename()) {
    error = "not a file name: " + file.string();
    return std::nullopt;
  }
  const auto name = vistrell::host::utf8_to_cp932(absolute.filename().string());
  if (!name) {
    error = "file name has no code page 932 form: " + file.string();
    return std::nullopt;
  }
  return DosPicture{file, absolute.parent_path(), "C:\\" + *name};
}

int run(const Options& o) {
  std::vector<DosPicture> pictures;
  for (const fs::path& file : o.files) {
    std::string error;
    auto picture = dos_picture(file, error);
    if (!picture) {
      std::cerr << "vistrell-show: " << error << "\n";
      return 2;
    }
    pictures.push_back(std::move(*picture));
  }

  vistrell::host::Platform platform;
  platform.heap().set_budget(o.far_heap);
  vistrell::host::PlatformScope scope(platform);
  reserve_image_store(); // goes on whatever it gives, as the device would

  int32_t result = 0;
  bool refused = false;
  for (const DosPicture& picture : pictures) {
    std::string error;
    if (!platform.drives().map('C', picture.folder, &error)) {
      std::cerr << "vistrell-show: " << error << "\n";
      release_image_store();
      return 2;
    }
    result = load_picture(picture.dos_path.c_str());
    if (result != 0) {
      refused = true;
      std::cerr << "vistrell-show: " << picture.file.string() << ": "
                << vistrell::host::refusal_sentence(load_refusal) << "\n";
      continue;
    }
    const auto size = vistrell::host::picture_file_size(picture.file);
    if (size && (size->width != image_width || size->height != image_height) && image_height > 0) {
      std::cerr << "vistrell-show: " << picture.file.string() << ": the store holds " << image_width
                << " x " << image_height << " of the file's " << size->width << " x "
                << size->height << " pixels; convert it with 'vistrell-mgb IN OUT.MGB --fit WxH'\n";
    }
  }

  if (o.screen_byte) {
    std::memset(screen_memory(), *o.screen_byte, SCREEN_BYTES);
  } else {
    fill_screen(o.fill_level.value_or(0));
  }
  draw_viewport(o.x, o.y, o.wrap);

  std::string error;
  const bool written = o.out.extension() == ".png"
                           ? vistrell::host::write_panel_png(o.out, screen_memory(), &error)
                           : vistrell::host::write_panel_bin(o.out, screen_memory(), &error);
  std::printf("{\"result\":%d,\"image_width\":%u,\"image_height\":%u,\"bank_rows\":%d,"
              "\"scratch_size\":%d}\n",
              result, unsigned{image_width}, unsigned{image_height}, bank_rows, int{scratch_size});
  release_image_store();
  if (!written) {
    std::cerr << "vistrell-show: " << error << "\n";
    return 2;
  }
  return refused ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = parse(argc, argv, error);
  if (!options) {
    std::cerr << "vistrell-show: " << error << "\n";
    return 2;
  }
  if (options->help) {
    std::cout
        << "usage: vistrell-show FILE... [--x X] [--y Y] [--wrap FLAGS]\n"
           "                     [--fill LEVEL | --screen-byte N] [--far-heap BYTES] --out OUT\n"
           "Loads each picture (BMP or MGB) in turn with the device's loaders, draws the\n"
           "viewport at (X, Y) once (FLAGS: 1 wrap across, 2 wrap down) and writes the\n"
           "panel: OUT.png the visible 640 x 240 pixels, OUT.bin the 61440 screen bytes.\n"
           "Prints a JSON line with the last load's result and the store's sizes.\n"
           "Exit status: 0 shown, 1 a picture was refused (the reason on stderr), 2 bad use.\n";
    return 0;
  }
  return run(*options);
}
