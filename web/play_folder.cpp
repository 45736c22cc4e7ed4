/*
 * Turns a folder of loose files into the tree of drive D:, trying three readings in order: a ready
 * drive, then scripts, then pictures. The first that matches decides, so one .TXT file is enough
 * to keep pictures from becoming a slideshow. The input is listed once, sorted, and the later
 * steps all work from that list. For scripts and slideshows the last step writes the movie list
 * VISTRELL.TXT, replacing an older one, whereas copied trees give way to files already on the
 * drive.
 */
#include "web/play_folder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "host/common/ascii.h"
#include "host/common/cp932.h"
#include "host/convert/dither.h"
#include "host/convert/encode.h"
#include "host/convert/grey.h"

namespace vistrell::web {
namespace fs = std::filesystem;
namespace {

constexpr int max_movies = 40; // the movie list's slots

std::string upper(const std::string& s) { return host::ascii_upper(s); }

std::string extension_of(const fs::path& p) { return upper(p.extension().string()); }

bool write_bytes(const fs::path& file, std::string_view bytes, std::string* error) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a write that fails late is seen by the test below.
  out.close();
  if (!out) {
    *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

// Copies the files of `from` into `to`, keeping what `to` already holds.
void copy_into(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
}

// Every regular file below `in`, in name order.
std::vector<fs::path> files_below(const fs::path& in) {
  std::vector<fs::path> files;
  std::error_code ec;
  // The error-code forms do not throw: a folder that cannot be opened gives an empty list, which
  // lay_out_drive reports as nothing to play.
  for (auto it = fs::recursive_directory_iterator(in, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  // Directory order is unspecified. Sorting settles which drive root is found first, which folder
  // counts as the scripts' and the order of the slides.
  std::sort(files.begin(), files.end());
  return files;
}

// The folder that holds DATA\VISTRELL\VISTRELL.TXT (or DATA\受信BOX\...).
std::optional<fs::path> drive_root(const std::vector<fs::path>& files) {
  // The root may lie at any depth: for in/game/data/vistrell/vistrell.txt the result is in/game,
  // and what lies above or beside it is not copied.
  for (const fs::path& f : files) {
    if (upper(f.filename().string()) != "VISTRELL.TXT") continue;
    const fs::path folder = f.parent_path();
    const std::string name = upper(folder.filename().string());
    if ((name == "VISTRELL" || name == "受信BOX") &&
        upper(folder.parent_path().filename().string()) == "DATA")
      return folder.parent_path().parent_path();
  }
  return std::nullopt;
}

// A DOS path of D: for a path below `base` with the prefix given.
std::optional<std::string> dos_path(std::string prefix, const fs::path& base,
                                    const fs::path& file) {
  // Each part is converted by itself, and one that has no code page 932 form rejects the whole
  // path. With base in, the file in/a/B.TXT adds \a\B.TXT to the prefix.
  for (const auto& part : file.lexically_relative(base)) {
    const auto name = host::utf8_to_cp932(part.string());
    if (!name) return std::nullopt;
    prefix += '\\';
    prefix += *name;
  }
  return prefix;
}

std::optional<convert::RgbaImage> read_rgba(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The 12 header bytes must be there before u32 reads at offsets 4 and 8.
  if (bytes.size() < 12 || bytes.compare(0, 4, "RGBA") != 0) return std::nullopt;
  // Little-endian, built from the highest byte down: 00 01 00 00 gives 256.
  const auto u32 = [&bytes](std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
  };
  const uint32_t w = u32(4), h = u32(8);
  // The limit on the sides keeps the product at 64 MiB or less, so it cannot overflow even a
  // 32-bit size_t. The length must match exactly: a 2 by 3 picture has 24 bytes after the header.
  if (w == 0 || h == 0 || w > 4096 || h > 4096 || bytes.size() - 12 != std::size_t{w} * h * 4)
    return std::nullopt;
  convert::RgbaImage image;
  image.width = static_cast<int>(w);
  image.height = static_cast<int>(h);
  image.pixels.assign(bytes.begin() + 12, bytes.end());
  return image;
}

} // namespace

// Each std::nullopt comes with *error set, here or by write_bytes, so error must not be null.
std::optional<PlayKind> lay_out_drive(const fs::path& in, const fs::path& drive, std::string* error,
                                      const ShowsAsItIs& shows_as_it_is) {
  const std::vector<fs::path> files = files_below(in);
  if (files.empty()) {
    *error = "nothing to play: no files were given";
    return std::nullopt;
  }
  // This has to come before the search for scripts, since a drive's own VISTRELL.TXT would pass
  // for one.
  if (const auto root = drive_root(files)) {
    copy_into(*root, drive);
    return PlayKind::drive;
  }

  std::string list;
  const fs::path movies = drive / "DATA" / "VISTRELL";
  const auto add_movie = [&list](const std::string& path) { list += path + "\r\n"; };

  std::vector<fs::path> scripts;
  for (const fs::path& f : files)
    if (extension_of(f) == ".TXT" && f.parent_path() == files.front().parent_path())
      scripts.push_back(f);
  // Texts in other folders are listed only if the folder of the first sorted file has none.
  if (scripts.empty())
    for (const fs::path& f : files)
      if (extension_of(f) == ".TXT") scripts.push_back(f);
  if (!scripts.empty()) {
    // The scripts' folder becomes D:\DATA\VISTRELL\PLAY, pictures beside them.
    copy_into(in, movies / "PLAY");
    int n = 0;
    for (const fs::path& s : scripts) {
      // Only listed scripts count towards the limit. Those beyond it are already copied to PLAY
      // but get no entry.
      if (n == max_movies) break;
      const auto path = dos_path("D:\\DATA\\VISTRELL\\PLAY", in, s);
      if (!path) continue; // a name without a code page 932 form cannot be listed
      add_movie(*path);
      ++n;
    }
    if (n == 0) {
      *error = "no script has a name the handheld can write";
      return std::nullopt;
    }
    if (!write_bytes(movies / "VISTRELL.TXT", list, error)) return std::nullopt;
    return PlayKind::scripts;
  }

  // Pictures: the device's own files as they are, decoded ones as MGB. A
  // BMP the device does not show whole gives way to its decoding (NAME.rgba
  // beside it, when the page could decode it); the decoding of one it
  // shows is not used.
  const auto decoded_of = [](const fs::path& f) { return fs::path(f.string() + ".rgba"); };
  std::map<fs::path, bool> as_it_is; // each BMP loaded once to decide
  // A BMP and its decoding both ask here about the same BMP path and so get the same answer, which
  // lets exactly one of the two through. Without a decoding the BMP is kept unasked.
  const auto bmp_as_it_is = [&](const fs::path& bmp) {
    const auto known = as_it_is.find(bmp);
    if (known != as_it_is.end()) return known->second;
    std::error_code ec;
    const bool keep = !fs::exists(decoded_of(bmp), ec) || shows_as_it_is(bmp);
    as_it_is.emplace(bmp, keep);
    return keep;
  };
  std::string script;
  int n = 0;
  for (const fs::path& f : files) {
    const std::string ext = extension_of(f);
    // Room for P, ten digits, a four-character extension and the closing null.
    char name[16];
    std::string bytes;
    if (ext == ".BMP" && !bmp_as_it_is(f)) continue;
    // For PIC.BMP.rgba the stem is PIC.BMP, which names the BMP it was decoded from.
    if (ext == ".RGBA" && extension_of(f.stem()) == ".BMP" &&
        bmp_as_it_is(f.parent_path() / f.stem()))
      continue;
    if (ext == ".BMP" || ext == ".MGB") {
      // n grows only once a slide is accepted, so a skipped file leaves no gap: its number goes to
      // the next one.
      std::snprintf(name, sizeof name, "P%03d%s", n + 1, ext.c_str());
      std::error_code ec;
      fs::create_directories(movies / "SLIDES", ec);
      fs::copy_file(f, movies / "SLIDES" / name, fs::copy_options::overwrite_existing, ec);
      // A picture that cannot be copied is left out, while a failed write of a converted one ends
      // the layout.
      if (ec) continue;
    } else if (ext == ".RGBA") {
      const auto image = read_rgba(f);
      if (!image) continue;
      const auto levels =
          convert::levels_of(convert::grey_of(*image), convert::Dither::floyd_steinberg);
      const auto mgb = convert::encode_mgb(levels, convert::Coding::smaller);
      std::snprintf(name, sizeof name, "P%03d.MGB", n + 1);
      if (!write_bytes(movies / "SLIDES" / name,
                       std::string_view(reinterpret_cast<const char*>(mgb.data()), mgb.size()),
                       error))
        return std::nullopt;
    } else {
      continue;
    }
    // Names stand without a folder because SLIDES.TXT is written beside the pictures. The first
    // slide may give the lines -c3, P001.MGB xc yc and -k.
    script += "-c3\r\n" + std::string(name) + " xc yc\r\n-k\r\n";
    ++n;
  }
  // Also reached when pictures were given but each one was skipped.
  if (n == 0) {
    *error = "nothing to play: no movie list, script (.TXT) or picture (BMP, MGB, PNG, JPEG) among "
             "the files";
    return std::nullopt;
  }
  add_movie("D:\\DATA\\VISTRELL\\SLIDES\\SLIDES.TXT");
  // The script goes first, so the list is not written if the script it names could not be.
  if (!write_bytes(movies / "SLIDES" / "SLIDES.TXT", script, error) ||
      !write_bytes(movies / "VISTRELL.TXT", list, error))
    return std::nullopt;
  return PlayKind::slideshow;
}

} // namespace vistrell::web
