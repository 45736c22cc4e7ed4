/*
 * Turns the paths given on the command line into a set of drives the program can play from.
 * prepare_play sorts the paths into a drive folder, a movie script or pictures; a drive folder
 * becomes D: as it stands, while the others get a temporary D: with a generated movie list.
 * Pictures are played from their own folders where possible, otherwise from copies or conversions
 * in a cache mapped as C:. During the run opened notes which picture was shown, and keep_memory
 * saves that and the memory file. keep_memory has to run before the PlaySetup is destroyed,
 * because the destructor deletes the temporary drive.
 */
#include "host/cli/play_this.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdlib.h>

#include "device/geometry.h"
#include "host/common/ascii.h"
#include "host/common/atomic_file.h"
#include "host/common/cp932.h"
#include "host/common/fnv_hash.h"
#include "host/common/small_file.h"
#include "host/convert/decode.h"
#include "host/convert/dither.h"
#include "host/convert/encode.h"
#include "host/convert/grey.h"
#include "host/convert/resize.h"
#include "host/platform/drives.h"

namespace vistrell::host {
namespace fs = std::filesystem;
namespace cv = vistrell::convert;

namespace {

// The folder on D: that holds memory_file; prepare_play copies the file in and keep_memory copies
// it out.
constexpr std::string_view software_folder = "登録ｿﾌﾄ";
constexpr std::string_view memory_file = "VISTRELL.TMP";
// The places of the movie list below a drive's root, in the order the
// program tries them.
constexpr std::array<std::string_view, 2> list_folders = {"受信BOX", "VISTRELL"};
constexpr std::string_view list_name = "VISTRELL.TXT";
constexpr std::string_view slideshow_name = "SHOW.TXT";
constexpr std::size_t max_dos_path = 81; // what the program opens
constexpr int panel_width = SCREEN_WIDTH;
constexpr int panel_height = SCREEN_ROWS;
// Converted pictures: the recipe is part of the cache key, so a change of
// it makes new files instead of using old ones.
constexpr std::string_view convert_recipe =
    "vistrell play: fit 640x240 on white, default dither, mgb auto v1\n";
constexpr std::size_t max_picture_bytes = std::size_t{512} << 20;
// Drives for the folders of pictures: C: is the cache, D: the generated
// drive, I: the built-in library.
constexpr std::string_view folder_letters = "EFGHJKLMNOPQRSTUVWXYZAB";

// Only the path's extension is raised to upper case, so the extensions passed in have to be upper
// case already and include the dot.
bool has_extension(const fs::path& path, std::initializer_list<std::string_view> extensions) {
  const std::string ext = ascii_upper(path.extension().string());
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](std::string_view e) { return ext == e; });
}

bool is_picture_name(const fs::path& path) {
  return has_extension(path, {".BMP", ".MGB", ".PNG", ".JPG", ".JPEG", ".GIF", ".WEBP"});
}

// The entry of `folder` named `name` without regard to ASCII case, as the
// drives match names: the exact name first, else the first in byte order
// of those that differ only in case (not the first the folder lists, which
// depends on the file system).
std::optional<fs::path> find_entry(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  if (fs::exists(folder / std::string(name), ec)) return folder / std::string(name);
  std::optional<std::string> best;
  // A folder that cannot be opened gives an empty iteration, so it counts as having no such entry.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::string candidate = entry.path().filename().string();
    if (ascii_iequal(candidate, name) && (!best || candidate < *best)) best = std::move(candidate);
  }
  if (!best) return std::nullopt;
  return folder / *best;
}

bool is_drive_folder(const fs::path& folder) {
  const auto data = find_entry(folder, "DATA");
  if (!data) return false;
  for (const std::string_view place : list_folders) {
    const auto sub = find_entry(*data, place);
    if (!sub) continue;
    const auto list = find_entry(*sub, list_name);
    std::error_code ec;
    if (list && fs::is_regular_file(*list, ec)) return true;
  }
  return false;
}

// Looks at the folder itself, not at its subfolders, and returns the entries in whatever order the
// file system lists them; prepare_play sorts them later. An unreadable folder gives an empty list.
std::vector<fs::path> pictures_in(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code ignored;
    if (entry.is_regular_file(ignored) && is_picture_name(entry.path()))
      found.push_back(entry.path());
  }
  return found;
}

std::string looked_for(const fs::path& folder) {
  return "no movie list (looked for DATA\\受信BOX\\VISTRELL.TXT and DATA\\VISTRELL\\VISTRELL.TXT "
         "in " +
         folder.string() + ") and no pictures (BMP, MGB, PNG, JPEG, GIF, WebP)";
}

// Lines of a device text file: code page 932 with CR LF ends.
bool write_device_text(const fs::path& path, const std::vector<std::string>& lines,
                       std::string* error) {
  // The bytes are written unchanged, so names in the lines must already be in code page 932, as
  // line_name returns them.
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return write_bytes_atomically(
      path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

std::optional<std::string> read_bytes(const fs::path& path, std::string* error) {
  std::string why;
  auto bytes = read_small_file(path, max_picture_bytes, &why);
  if (!bytes) *error = path.string() + ": cannot be read (" + why + ")";
  return bytes;
}

// The span only points into the string, which has to outlive its use.
std::span<const uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The picture fitted into the panel (never enlarged), in the device's four
// levels, centred on a white panel.
std::optional<cv::LevelImage> panel_picture(const std::string& bytes, std::string* why) {
  cv::Decoded decoded = cv::decode_picture(as_bytes(bytes));
  if (!decoded.image) {
    *why = decoded.error;
    return std::nullopt;
  }
  const cv::RgbaImage& picture = *decoded.image;
  cv::SizeRequest request;
  // Without a fit request a small picture keeps its size. One that is too large in either
  // direction is fitted to the whole panel size.
  if (picture.width > panel_width || picture.height > panel_height)
    request.fit = cv::Size{panel_width, panel_height};
  const cv::Size size = cv::target_size({picture.width, picture.height}, request);
  // The choice is made from the source picture before it is resized: one that already uses just
  // the four levels is not dithered.
  const cv::Dither dither =
      cv::in_four_levels(picture) ? cv::Dither::none : cv::Dither::floyd_steinberg;
  const cv::LevelImage levels = cv::levels_of(cv::resized(cv::grey_of(picture), size), dither);
  cv::LevelImage panel{panel_width, panel_height,
                       std::vector<uint8_t>(std::size_t{panel_width} * panel_height, 0)};
  // On a 640x240 panel a 320x200 picture starts at 160, 20. When the space left over is odd, the
  // extra pixel goes to the right or the bottom. The copy below checks no bounds and relies on the
  // fitted size not exceeding the panel.
  const int left = (panel_width - levels.width) / 2;
  const int top = (panel_height - levels.height) / 2;
  for (int y = 0; y < levels.height; ++y) {
    for (int x = 0; x < levels.width; ++x) {
      panel.levels[static_cast<std::size_t>(top + y) * panel_width +
                   static_cast<std::size_t>(left + x)] = levels.at(x, y);
    }
  }
  return panel;
}

// Whether a picture line can name the file as it is: a code page 932 name
// without blanks (a blank ends the name) that fits the program's buffer.
std::optional<std::string> line_name(const fs::path& file) {
  auto name = utf8_to_cp932(file.filename().string());
  // Searching byte by byte is enough, since the second byte of a two-byte character in code page
  // 932 is never a blank or a tab.
  if (!name || name->empty() || name->find_first_of(" \t") != std::string::npos)
    return std::nullopt;
  // The 3 is for the drive letter, colon and backslash in front: a name of 78 bytes fits, one of
  // 79 does not.
  if (name->size() + 3 > max_dos_path) return std::nullopt;
  return name;
}

std::string hash_of_paths(const std::vector<fs::path>& paths) {
  uint64_t hash = fnv1a64_start;
  for (const fs::path& p : paths) {
    std::error_code ec;
    // Relative and linked spellings of a path come to the same text. The line end keeps
    // neighbouring paths apart, so "a", "bc" and "ab", "c" are hashed as different texts. The
    // order of the paths counts too.
    const std::string text = fs::weakly_canonical(fs::absolute(p, ec), ec).string() + "\n";
    hash = fnv1a64(as_bytes(text), hash);
  }
  return hex64(hash);
}

// Copies `from` to `to` in one step when `from` exists.
bool copy_if_there(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  // A missing source is a success: before the first run there is no memory file to bring back.
  if (!fs::is_regular_file(from, ec)) return true;
  const auto bytes = read_bytes(from, error);
  return bytes && write_bytes_atomically(to, as_bytes(*bytes), error);
}

} // namespace

// Compares names as people order them, runs of digits by value and the rest without regard to
// ASCII case, so "p2" comes before "p10". It returns false both ways only for identical strings,
// which the sort in prepare_play uses to detect equal names.
bool natural_less(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t ie = i, je = j;
      while (ie < a.size() && digit(a[ie]))
        ++ie;
      while (je < b.size() && digit(b[je]))
        ++je;
      // Compare the values: leading zeros aside, the longer run is larger.
      std::string_view x = a.substr(i, ie - i), y = b.substr(j, je - j);
      // One digit is always left, so "000" compares as "0".
      while (x.size() > 1 && x.front() == '0')
        x.remove_prefix(1);
      while (y.size() > 1 && y.front() == '0')
        y.remove_prefix(1);
      // Comparing lengths and then digits avoids converting to a number, so a run of digits of any
      // length cannot overflow.
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      i = ie;
      j = je;
      continue;
    }
    const char x = ascii_upper(a[i]), y = ascii_upper(b[j]);
    // Compared as unsigned bytes, so that UTF-8 bytes above 0x7F sort after ASCII even where char
    // is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    ++i;
    ++j;
  }
  // One name has run out, so the one with less left comes first. "p007" and "p7" both end here
  // with nothing left, and the plain comparison below puts "p007" first.
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  return a < b; // equal but for case or zeros: a fixed order all the same
}

// True for a folder with at least one picture and no movie list; other files and subfolders in it
// make no difference.
bool holds_only_pictures(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec) && !is_drive_folder(folder) && !pictures_in(folder).empty();
}

// Returns nothing as soon as one of the places holds a list. Otherwise the first line tells what
// was looked for on each drive, and a hint follows for each mapped folder that could be played as
// a slideshow.
std::vector<std::string> missing_list_lines(const Drives& drives, std::string_view program) {
  // As the program chooses: the other edition has one fixed list on A:;
  // this one looks in the inbox and its own folder on D:, then on A: when
  // it was started from there.
  const std::size_t slash = program.find_last_of("\\:");
  const std::string_view file =
      slash == std::string_view::npos ? program : program.substr(slash + 1);
  std::vector<std::string> places; // code page 932
  if (ascii_iequal(file.substr(0, std::min<std::size_t>(5, file.size())), "ZEMRA")) {
    places = {"A:\\DATA\\VISTRELL\\ZEMRA.TXT"};
  } else {
    const bool from_a = program.size() >= 2 && ascii_upper(program[0]) == 'A' && program[1] == ':';
    for (const char letter : std::string_view(from_a ? "DA" : "D")) {
      // These paths go to drives.resolve as code page 932 bytes and are turned into UTF-8 only for
      // the message. The literal is split before BOX because B is a hexadecimal digit and would be
      // taken into the \x4D escape.
      places.push_back(std::string(1, letter) + ":\\DATA\\\x8E\xF3\x90\x4D"
                                                "BOX\\VISTRELL.TXT");
      places.push_back(std::string(1, letter) + ":\\DATA\\VISTRELL\\VISTRELL.TXT");
    }
  }
  std::map<char, std::vector<std::string>> by_drive;
  for (const std::string& place : places) {
    const auto found = drives.resolve(place, false);
    std::error_code ec;
    if (found && fs::is_regular_file(*found, ec)) return {};
    by_drive[place[0]].push_back(cp932_text_to_utf8(place));
  }
  std::string line = "no movie list found; looked for ";
  std::vector<std::string> hints;
  for (auto it = by_drive.rbegin(); it != by_drive.rend(); ++it) { // D: before A:
    const auto& [letter, names] = *it;
    if (it != by_drive.rbegin()) line += "; and for ";
    for (std::size_t i = 0; i < names.size(); ++i)
      line += (i == 0 ? "" : " and ") + names[i];
    const auto folder = drives.folder(letter);
    line += folder ? " in " + folder->string() + " (drive " + letter + ":)"
                   : std::string(" (drive ") + letter + ": is not mapped)";
    if (folder && holds_only_pictures(*folder)) {
      hints.push_back(folder->string() +
                      " holds pictures and no movie list; to play them as a slideshow: vistrell " +
                      folder->string());
    }
  }
  std::vector<std::string> lines = {line};
  lines.insert(lines.end(), hints.begin(), hints.end());
  return lines;
}

// temporary_ is set only for a drive made by prepare_play, so a drive folder given by the user is
// never removed. Errors are dropped, as a destructor has nowhere to report them.
PlaySetup::~PlaySetup() {
  if (temporary_.empty()) return;
  std::error_code ec;
  fs::remove_all(temporary_, ec);
}

// Names that belong to no picture, such as the movie list, leave last_shown_ as it was. Pictures
// with the same content can share one cache file, and then the later of them is the one noted.
void PlaySetup::opened(std::string_view dos_path) {
  for (std::size_t i = 0; i < pictures_.size(); ++i) {
    if (ascii_iequal(pictures_[i].dos_path, dos_path)) last_shown_ = i;
  }
}

bool PlaySetup::keep_memory(std::string* error) {
  // memory_ is empty for a drive folder, a run without a state folder, and a setup where nothing
  // is to be kept; all of these succeed without writing.
  if (memory_.empty()) return true;
  const auto d = drives_.find('D');
  if (d == drives_.end()) return true;
  if (!copy_if_there(d->second / std::string(software_folder) / std::string(memory_file),
                     memory_ / std::string(memory_file), error))
    return false;
  // When no picture was opened, the note from an earlier run stays in place.
  if (!last_shown_) return true;
  // The source path is stored rather than the DOS path, since drive letters are handed out afresh
  // in each run and the next prepare_play looks for the source.
  const std::string last = pictures_[*last_shown_].source.string() + "\n";
  return write_bytes_atomically(memory_ / "last-picture", as_bytes(last), error);
}

std::unique_ptr<PlaySetup> prepare_play(const PlayRequest& request, std::string* error) {
  // Each failure return below destroys this object, which also removes the temporary folder once
  // temporary_ is set.
  auto setup = std::make_unique<PlaySetup>();
  const auto fail = [error](std::string message) -> std::unique_ptr<PlaySetup> {
    *error = std::move(message);
    return nullptr;
  };

  // What each path is.
  std::optional<fs::path> drive_folder;
  std::optional<fs::path> script;
  std::vector<fs::path> pictures;
  for (const fs::path& path : request.paths) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (fs::is_directory(status)) {
      // The movie list is looked for first, so a folder with both a list and pictures is played as
      // a drive.
      if (is_drive_folder(path)) {
        drive_folder = path;
        continue;
      }
      auto found = pictures_in(path);
      // One folder without anything to play stops the whole request, even when other paths have
      // pictures.
      if (found.empty()) return fail(path.string() + ": nothing to play: " + looked_for(path));
      pictures.insert(pictures.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(status)) {
      if (has_extension(path, {".TXT"})) {
        script = path;
      } else if (is_picture_name(path)) {
        pictures.push_back(path);
      } else {
        return fail(
            path.string() +
            ": not a movie script (.TXT), a picture (BMP, MGB, PNG, JPEG, GIF, WebP) or a folder");
      }
    } else if (!fs::exists(status)) {
      return fail(path.string() + ": no such file or folder");
    } else {
      return fail(path.string() + ": not a file or a folder");
    }
  }
  if ((drive_folder || script) && request.paths.size() > 1)
    return fail("a drive folder or a movie script plays alone; give it as the only PATH");

  if (drive_folder) {
    // The program works directly in the user's folder, and with memory_ left empty there is
    // nothing to copy back afterwards.
    setup->drives_['D'] = *drive_folder;
    return setup;
  }

  // A generated drive D: in a temporary folder, its memory kept in the
  // user's state for these PATHs.
  std::string folder = (fs::temp_directory_path() / "vistrell-play-XXXXXX").string();
  // mkdtemp replaces the six X characters in the string itself, so folder holds the real name
  // afterwards.
  if (::mkdtemp(folder.data()) == nullptr)
    return fail("cannot make a temporary folder in " + fs::temp_directory_path().string());
  setup->temporary_ = folder;
  const fs::path d = setup->temporary_ / "D";
  const fs::path list_folder = d / "DATA" / "VISTRELL";
  std::error_code ec;
  fs::create_directories(list_folder, ec);
  fs::create_directories(d / std::string(software_folder), ec);
  if (ec) return fail("cannot make the temporary drive in " + folder);
  setup->drives_['D'] = d;
  // Each set of paths has its own memory folder. Without a state folder the run starts with no
  // earlier memory and keeps none.
  if (!request.state_folder.empty()) {
    setup->memory_ = request.state_folder / "vistrell" / "play" / hash_of_paths(request.paths);
    fs::create_directories(setup->memory_, ec);
    if (ec)
      return fail("cannot make the folder " + setup->memory_.string() + " (" + ec.message() + ")");
    if (!copy_if_there(setup->memory_ / std::string(memory_file),
                       d / std::string(software_folder) / std::string(memory_file), error))
      return nullptr;
  }

  if (script) {
    const auto name = line_name(*script);
    if (!name) {
      return fail(
          script->string() +
          ": the device cannot name this script (a code page 932 name without blanks, at most " +
          std::to_string(max_dos_path - 3) + " bytes)");
    }
    // The script is played from its own folder, mapped as E:, so files beside it can be reached
    // there too. The generated list on D: has a single line naming it.
    setup->drives_['E'] = fs::absolute(*script, ec).parent_path();
    if (!write_device_text(list_folder / std::string(list_name), {"E:\\" + *name}, error))
      return nullptr;
    return setup;
  }

  // A slideshow: pictures in natural name order, each once.
  std::sort(pictures.begin(), pictures.end(), [](const fs::path& a, const fs::path& b) {
    // File names decide first, so pictures from several folders are mixed into one sequence; the
    // full path only settles equal names.
    const std::string an = a.filename().string(), bn = b.filename().string();
    if (natural_less(an, bn)) return true;
    if (natural_less(bn, an)) return false;
    return a < b;
  });
  std::set<fs::path> seen;
  // The resolved path is the key, so a picture given by name and again through its folder, or
  // through a link, plays once. The first in sorted order stays.
  std::erase_if(pictures, [&](const fs::path& p) {
    return !seen.insert(fs::weakly_canonical(p, ec)).second;
  });

  const fs::path cache = request.cache_folder / "vistrell";
  bool cache_ready = false;
  // The cache folder is made and mapped as C: at the first use, so a show that needs no copies or
  // conversions has no drive C:.
  const auto in_cache = [&](const std::string& name) -> std::optional<fs::path> {
    if (!cache_ready) {
      fs::create_directories(cache, ec);
      if (ec || !fs::is_directory(cache, ec)) {
        *error = "cannot make the cache folder " + cache.string();
        return std::nullopt;
      }
      cache_ready = true;
      setup->drives_['C'] = cache;
    }
    return cache / name;
  };
  std::map<fs::path, char> folder_drive;
  std::size_t next_letter = 0;
  std::vector<std::vector<std::string>> blocks; // the script's lines of each picture
  for (const fs::path& source : pictures) {
    // file may move to a copy in the cache, while source stays the user's path for error messages
    // and for the last-picture note.
    fs::path file = source;
    std::optional<std::string> bytes; // read when needed
    // The bytes are read once and kept. They stay right after alias changes file, because the copy
    // has the same content.
    const auto content = [&]() -> const std::string* {
      if (!bytes) bytes = read_bytes(file, error);
      return bytes ? &*bytes : nullptr;
    };
    // A copy in the cache under a name the device can use, from the content.
    const auto alias = [&]() -> std::optional<std::string> {
      const std::string* b = content();
      if (b == nullptr) return std::nullopt;
      // The same content gives the same name, so a copy from an earlier run is used again.
      // Anything but an MGB is named .BMP, even a PNG.
      const std::string name =
          hex64(fnv1a64(as_bytes(*b))) + (has_extension(file, {".MGB"}) ? ".MGB" : ".BMP");
      const auto target = in_cache(name);
      if (!target) return std::nullopt;
      if (!fs::exists(*target, ec) && !write_bytes_atomically(*target, as_bytes(*b), error))
        return std::nullopt;
      // From here on the check and the drive mapping look at the copy.
      file = *target;
      return name;
    };
    auto name = line_name(file);
    if (!name && !(name = alias())) return nullptr;
    const PictureVerdict verdict = request.check ? request.check(file) : PictureVerdict{};
    const bool is_mgb = has_extension(file, {".MGB"});
    const bool covers = verdict.width >= panel_width && verdict.height >= panel_height;
    std::vector<std::string> block;
    std::string dos_path;
    // A picture is used unconverted only when the check says it loads whole, and it either covers
    // the panel or is an MGB. All others are put on a white panel below.
    if (verdict.loads_whole && (covers || is_mgb)) {
      // As it is. An MGB smaller than the panel cannot be decoded here to
      // be put on a panel of its own: the screen is cleared before it.
      if (!covers) block.push_back("-c0");
      const fs::path folder_of = fs::absolute(file, ec).parent_path();
      auto drive = folder_drive.find(folder_of);
      // A copy made by alias lies in the folder already mapped as C:, so it must be matched here
      // before a letter is spent on it.
      if (drive == folder_drive.end() && cache_ready && folder_of == cache)
        drive = folder_drive.emplace(folder_of, 'C').first;
      // There are 23 letters, one for each distinct folder, with A and B used last. A picture from
      // a 24th folder finds none and is copied to the cache.
      if (drive == folder_drive.end() && next_letter < folder_letters.size()) {
        const char letter = folder_letters[next_letter++];
        setup->drives_[letter] = folder_of;
        drive = folder_drive.emplace(folder_of, letter).first;
      }
      if (drive != folder_drive.end()) {
        dos_path = std::string(1, drive->second) + ":\\" + *name;
      } else {
        // More folders than drive letters: a copy in the cache.
        const auto copy = alias();
        if (!copy) return nullptr;
        dos_path = "C:\\" + *copy;
      }
    } else {
      const std::string* b = content();
      if (b == nullptr) return nullptr;
      // The hash of the recipe is the starting value for the hash of the content, so the name
      // changes when either does.
      const std::string converted =
          hex64(fnv1a64(as_bytes(*b), fnv1a64(as_bytes(std::string(convert_recipe))))) + ".MGB";
      const auto target = in_cache(converted);
      if (!target) return nullptr;
      // A file already there is taken as finished without decoding the source again. This holds
      // because files are written in one step, and converted_ therefore counts only new
      // conversions.
      if (!fs::exists(*target, ec)) {
        std::string why;
        const auto panel = panel_picture(*b, &why);
        if (!panel) return fail(source.string() + ": " + why);
        if (!write_bytes_atomically(*target, cv::encode_mgb(*panel, cv::Coding::smaller), error))
          return nullptr;
        ++setup->converted_;
      }
      dos_path = "C:\\" + converted;
    }
    block.push_back(dos_path + " xc yc");
    // The delay is rounded to the nearest tenth but is never zero: 1250 ms gives 13, and 40 ms
    // gives 1.
    if (request.delay_ms) {
      // Waits are in tenths of a second, a minute at most a line.
      for (uint64_t tenths = std::max<uint64_t>(1, (*request.delay_ms + 50) / 100); tenths > 0;) {
        // Longer waits take several lines: 150 seconds are 1500 tenths, written as -600, -600 and
        // -300.
        const uint64_t wait = std::min<uint64_t>(tenths, 600);
        block.push_back("-" + std::to_string(wait));
        tenths -= wait;
      }
    } else {
      block.push_back("-k");
    }
    // blocks and pictures_ grow together, so the same index means the same picture in both.
    blocks.push_back(std::move(block));
    setup->pictures_.push_back({source, dos_path});
  }

  // Start with the picture shown last time: the script loops, so the
  // order round stays the same.
  if (!setup->memory_.empty()) {
    std::string why;
    // A missing or unreadable note is no error; the show then starts with the first picture.
    if (const auto last = read_small_file(setup->memory_ / "last-picture", 64 << 10, &why)) {
      const std::string shown = last->substr(0, last->find('\n'));
      // Starts at 1 because a match at 0 needs no turning.
      for (std::size_t i = 1; i < setup->pictures_.size(); ++i) {
        if (setup->pictures_[i].source.string() != shown) continue;
        // Both lists are turned by the same amount to stay in step: with A, B, C and B shown last,
        // the new order is B, C, A.
        std::rotate(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(i), blocks.end());
        std::rotate(setup->pictures_.begin(),
                    setup->pictures_.begin() + static_cast<std::ptrdiff_t>(i),
                    setup->pictures_.end());
        break;
      }
    }
  }
  // The blocks are joined only now, after the turning, so that a picture's options and waits have
  // moved along with it.
  std::vector<std::string> lines;
  for (const auto& block : blocks)
    lines.insert(lines.end(), block.begin(), block.end());
  if (!write_device_text(list_folder / std::string(slideshow_name), lines, error) ||
      !write_device_text(list_folder / std::string(list_name),
                         {"D:\\DATA\\VISTRELL\\" + std::string(slideshow_name)}, error))
    return nullptr;
  return setup;
}

} // namespace vistrell::host
