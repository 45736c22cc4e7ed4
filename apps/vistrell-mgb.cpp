// vistrell-mgb: turns a picture of any common format into a file the
// device shows as it should, for movie makers.
//
//   vistrell-mgb IN OUT [options]   (--help lists them)
//
// IN is decoded (PNG, JPEG, GIF, BMP of every kind, WebP; an MGB file by
// its name goes through the program's own loader), resized when asked,
// turned into the device's grey and four levels (dithered or not) and
// written as MGB or as a four-grey BMP. The written file is then loaded
// back through the program's loader and compared with the levels computed
// here; --preview draws that very load with the program's viewport copy.
// Exit status: 0 written, 1 refused (the reason and the fix on one line),
// 2 bad use. OUT is written under a temporary name and renamed at the end.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "device/geometry.h"
#include "device/platform.h"
#include "display/screen.h"
#include "host/common/cp932.h"
#include "host/common/png_file.h"
#include "host/common/version.h"
#include "host/convert/decode.h"
#include "host/convert/dither.h"
#include "host/convert/encode.h"
#include "host/convert/grey.h"
#include "host/convert/resize.h"
#include "host/platform/handheld_platform.h"
#include "host/tools/bmp_diagnosis.h"
#include "host/tools/picture_encoders.h"
#include "images/bmp.h"
#include "images/image_store.h"

namespace {

namespace fs = std::filesystem;
namespace cv = vistrell::convert;
using Bytes = std::vector<uint8_t>;

constexpr std::string_view usage = "usage: vistrell-mgb IN OUT [options]";
constexpr std::string_view help_text =
    "usage: vistrell-mgb IN OUT [options]\n"
    "Converts a picture (PNG, JPEG, GIF, BMP of any kind, WebP, or MGB) into an MGB file\n"
    "(or with --bmp a four-grey BMP) with the grey levels the device shows.\n"
    "  --dither none|floyd-steinberg|atkinson|ordered\n"
    "                   how the grey becomes four levels (default: floyd-steinberg,\n"
    "                   or none when the picture is already in the four levels)\n"
    "  --width N        resize to N pixels wide (the height follows unless given)\n"
    "  --height N       resize to N rows (the width follows unless given)\n"
    "  --fit WxH        resize to the largest size of the same shape within W x H\n"
    "  --coding raw|rle|auto\n"
    "                   MGB row coding (default auto: the smaller file)\n"
    "  --rle            the same as --coding rle\n"
    "  --bmp            write a four-grey BMP instead of MGB (OUT must not end in .mgb)\n"
    "  --preview P.png  write the 640 x 240 panel the device shows of OUT at (0, 0)\n"
    "  --help           this text\n"
    "  --version        the version\n"
    "OUT ends in .mgb for MGB (the device reads MGB only under that name).\n"
    "Exit status: 0 written, 1 refused (reason and fix on one line), 2 bad use.\n";

struct Options {
  fs::path in;
  fs::path out;
  std::optional<cv::Dither> dither;
  cv::SizeRequest size;
  std::optional<cv::Coding> coding;
  bool bmp = false;
  std::optional<fs::path> preview;
};

// A refusal or a mistake: one line on stderr and the exit status.
struct Failure {
  int status;
  std::string message;
};

std::optional<int> parse_count(std::string_view text, int high) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size() || value < 1 ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

std::optional<cv::Size> parse_box(std::string_view text, int high) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = parse_count(text.substr(0, x), high);
  const auto h = parse_count(text.substr(x + 1), high);
  if (!w || !h) return std::nullopt;
  return cv::Size{*w, *h};
}

bool names_mgb(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return extension == ".mgb";
}

// Sizes asked for are kept below this; the store's own limits come later.
constexpr int max_asked_side = 65535;

std::optional<Options> parse(int argc, char** argv, Failure* failure, bool* help, bool* version) {
  Options o;
  std::vector<std::string_view> positional;
  const auto bad = [&](std::string message) {
    *failure = {2, std::move(message)};
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      *help = true;
      return o;
    }
    if (arg == "--version") {
      *version = true;
      return o;
    }
    if (!arg.starts_with("--")) {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--rle" || arg == "--bmp") {
      if (arg == "--rle") {
        o.coding = cv::Coding::run_length;
      } else {
        o.bmp = true;
      }
      continue;
    }
    const bool takes_value = arg == "--dither" || arg == "--width" || arg == "--height" ||
                             arg == "--fit" || arg == "--coding" || arg == "--preview";
    if (!takes_value) return bad("unknown option " + std::string(arg));
    if (i + 1 >= argc) return bad("option " + std::string(arg) + " needs a value");
    const std::string_view value = argv[++i];
    bool ok = true;
    if (arg == "--dither") {
      o.dither = cv::dither_named(value);
      ok = o.dither.has_value();
    } else if (arg == "--width") {
      o.size.width = parse_count(value, max_asked_side);
      ok = o.size.width.has_value();
    } else if (arg == "--height") {
      o.size.height = parse_count(value, max_asked_side);
      ok = o.size.height.has_value();
    } else if (arg == "--fit") {
      o.size.fit = parse_box(value, max_asked_side);
      ok = o.size.fit.has_value();
    } else if (arg == "--coding") {
      o.coding = cv::coding_named(value);
      ok = o.coding.has_value();
    } else {
      o.preview = fs::path(std::string(value));
      ok = o.preview->extension() == ".png";
    }
    if (!ok) return bad("bad value for " + std::string(arg) + ": " + std::string(value));
  }
  if (positional.size() != 2) return bad(std::string(usage));
  o.in = std::string(positional[0]);
  o.out = std::string(positional[1]);
  if (o.size.fit && (o.size.width || o.size.height))
    return bad("--fit excludes --width and --height");
  if (o.bmp && o.coding) return bad("--coding and --rle are for MGB files, not --bmp");
  if (o.bmp && names_mgb(o.out))
    return bad("with --bmp OUT must not end in .mgb (the device would read it as MGB)");
  if (!o.bmp && !names_mgb(o.out))
    return bad("OUT must end in .mgb (or give --bmp for a BMP file)");
  return o;
}

std::optional<Bytes> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return std::nullopt;
  return bytes;
}

// A file as the program opens it: its folder as drive C: and its name in
// code page 932.
std::optional<std::string> dos_name(const fs::path& absolute) {
  const auto name = vistrell::host::utf8_to_cp932(absolute.filename().string());
  if (!name) return std::nullopt;
  return "C:\\" + *name;
}

// Loads `file` through the program's loader into the (reserved) store,
// whose banks start white; 0 or the loader's result.
int32_t load_through_device(vistrell::host::Platform& platform, const fs::path& absolute,
                            std::string* error) {
  const auto name = dos_name(absolute);
  if (!name) {
    *error = "file name has no code page 932 form: " + absolute.filename().string();
    return 2;
  }
  if (!platform.drives().map('C', absolute.parent_path(), error)) return 2;
  for (uint8_t* bank : banks)
    std::fill_n(bank, bank_rows * ROW_UNIT_BYTES, uint8_t{0});
  return load_picture(name->c_str());
}

// The levels of the picture now in the store, as an image of their shades.
cv::RgbaImage store_as_picture() {
  cv::RgbaImage image{image_width, image_height, {}};
  image.pixels.reserve(std::size_t{image_width} * image_height * 4);
  const int16_t units = row_units_of(image_width);
  for (int y = 0; y < image_height; ++y) {
    const uint8_t* row = stored_row_address(y, units);
    for (int x = 0; x < image_width; ++x) {
      const uint8_t shade = cv::level_shade[pixel_level(row[x / 4], x % 4)];
      image.pixels.insert(image.pixels.end(), {shade, shade, shade, 255});
    }
  }
  return image;
}

// True when the store holds exactly `levels` (the whole bytes of each row,
// which are all that the device keeps and shows).
bool store_holds(const cv::LevelImage& levels) {
  if (image_width != levels.width || image_height != levels.height) return false;
  const int16_t units = row_units_of(image_width);
  const std::size_t whole = std::size_t{image_width} / 4;
  for (int y = 0; y < levels.height; ++y) {
    const Bytes row = cv::packed_row(levels, y);
    if (!std::equal(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(whole),
                    stored_row_address(y, units))) {
      return false;
    }
  }
  return true;
}

// A name beside `path` for writing before the rename: hidden, the same
// extension (the loader chooses MGB by it).
fs::path temporary_beside(const fs::path& path) {
  return path.parent_path() / ("." + path.stem().string() + ".part" + std::to_string(::getpid()) +
                               path.extension().string());
}

bool write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  stream.close();
  return static_cast<bool>(stream);
}

// Removes the temporary files on every way out but success.
struct Temporaries {
  std::vector<fs::path> paths;
  ~Temporaries() {
    std::error_code ec;
    for (const fs::path& p : paths)
      fs::remove(p, ec);
  }
};

std::optional<Failure> convert(const Options& o) {
  const std::string in_name = o.in.string();
  std::error_code ec;
  const fs::path in = fs::absolute(o.in, ec);
  if (ec || !fs::is_regular_file(in)) return Failure{2, "cannot read " + in_name};
  const fs::path out = fs::absolute(o.out, ec);
  if (ec || !out.has_filename()) return Failure{2, "not a file name: " + o.out.string()};

  vistrell::host::Platform platform;
  vistrell::host::PlatformScope scope(platform);
  if (reserve_image_store() != 0) return Failure{1, "no memory for the image store"};
  struct Release {
    ~Release() { release_image_store(); }
  } release;
  const cv::StoreShape store{bank_rows};

  // Decode: an MGB file through the program's loader, the rest through the
  // decoder libraries.
  cv::RgbaImage picture;
  if (names_mgb(in)) {
    std::string error;
    const int32_t result = load_through_device(platform, in, &error);
    if (!error.empty()) return Failure{2, error};
    if (result != 0)
      return Failure{1, in_name + ": " + vistrell::host::refusal_sentence(load_refusal)};
    const auto size = vistrell::host::picture_file_size(in);
    if (size && (size->width != image_width || size->height != image_height)) {
      return Failure{1, in_name + ": the store holds only " + std::to_string(image_width) + " x " +
                            std::to_string(image_height) + " of its " +
                            std::to_string(size->width) + " x " + std::to_string(size->height) +
                            " pixels; convert the original picture instead"};
    }
    picture = store_as_picture();
  } else {
    const auto bytes = read_file(in);
    if (!bytes) return Failure{2, "cannot read " + in_name};
    cv::Decoded decoded = cv::decode_picture(*bytes);
    if (!decoded.image) {
      return Failure{1, in_name + ": " + decoded.error +
                            "; save it as PNG, JPEG or an uncompressed BMP"};
    }
    picture = std::move(*decoded.image);
  }

  const cv::Size size = cv::target_size({picture.width, picture.height}, o.size);
  if (const auto refusal = cv::store_refusal(size, store))
    return Failure{1, in_name + ": " + *refusal};
  const cv::Dither dither = o.dither.value_or(
      cv::in_four_levels(picture) ? cv::Dither::none : cv::Dither::floyd_steinberg);
  const cv::LevelImage levels = cv::levels_of(cv::resized(cv::grey_of(picture), size), dither);
  const Bytes file = o.bmp ? cv::encode_grey_bmp(levels)
                           : cv::encode_mgb(levels, o.coding.value_or(cv::Coding::smaller));

  Temporaries temporaries;
  const fs::path written = temporary_beside(out);
  temporaries.paths.push_back(written);
  if (!write_file(written, file)) return Failure{2, "cannot write " + o.out.string()};

  // The device's own load of what was written must give these levels.
  std::string error;
  const int32_t result = load_through_device(platform, written, &error);
  if (!error.empty()) return Failure{2, error};
  if (result != 0)
    return Failure{1, "the device refuses the written file: " +
                          vistrell::host::refusal_sentence(load_refusal)};
  if (!store_holds(levels))
    return Failure{1, "the device loads other levels from the written file than were computed"};

  std::optional<fs::path> preview_written;
  if (o.preview) {
    fill_screen(0);
    draw_viewport(0, 0, 0);
    preview_written = temporary_beside(fs::absolute(*o.preview, ec));
    temporaries.paths.push_back(*preview_written);
    if (!vistrell::host::write_panel_png(*preview_written, screen_memory(), &error))
      return Failure{2, error};
  }
  fs::rename(written, out, ec);
  if (ec) return Failure{2, "cannot write " + o.out.string() + ": " + ec.message()};
  if (preview_written) {
    fs::rename(*preview_written, fs::absolute(*o.preview), ec);
    if (ec) return Failure{2, "cannot write " + o.preview->string() + ": " + ec.message()};
  }
  return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
  Failure failure{0, ""};
  bool help = false;
  bool version = false;
  const auto options = parse(argc, argv, &failure, &help, &version);
  if (version) {
    std::cout << vistrell::host::version_line("vistrell-mgb");
    return 0;
  }
  if (help) {
    std::cout << help_text;
    return 0;
  }
  if (options) {
    if (const auto f = convert(*options)) failure = *f;
  }
  if (failure.status != 0) std::cerr << "vistrell-mgb: " << failure.message << "\n";
  return failure.status;
}
