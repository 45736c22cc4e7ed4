// "vistrell PATH...": plays what a path names without --drive.
//
// - A folder laid out as a drive (DATA\VISTRELL\VISTRELL.TXT or
//   DATA\受信BOX\VISTRELL.TXT, any ASCII case) is mapped as D:.
// - A movie script (.TXT) plays alone: a temporary drive D: holds a movie
//   list naming it, and its folder is mapped as E:, so the pictures beside
//   it are found.
// - Pictures (files, or folders of them) play as a slideshow made on the
//   fly in a temporary drive D:: in natural name order, one picture line a
//   picture (so Page Up / Page Down go between them), each centred, with a
//   pause for Enter or an automatic wait between them. Pictures the
//   program's loader does not load whole, or that do not cover the panel,
//   are converted (fitted into 640 x 240 on a white panel, dithered as the
//   converter does by default) into the user's cache folder, under a name
//   made from their content, and used from there the next time.
// The temporary drive is removed when the setup goes. A generated movie's
// memory file, and the picture shown last, are kept in a folder of the
// user's state for those PATHs, so the next run starts where this one ended.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vistrell::host {

// How the program's own loader takes a picture file.
struct PictureVerdict {
  bool loads_whole = false; // loaded, and not cut by the store
  int width = 0;            // the size it was stored with
  int height = 0;
};
using PictureCheck = std::function<PictureVerdict(const std::filesystem::path& file)>;

struct PlayRequest {
  std::vector<std::filesystem::path> paths;
  std::optional<uint64_t> delay_ms;   // pictures: wait this long instead of pausing
  PictureCheck check;                 // empty: every picture is converted
  std::filesystem::path state_folder; // the user's state (…/vistrell is added)
  std::filesystem::path cache_folder; // the user's cache (…/vistrell is added)
};

class PlaySetup {
public:
  PlaySetup() = default;
  ~PlaySetup();
  PlaySetup(const PlaySetup&) = delete;
  PlaySetup& operator=(const PlaySetup&) = delete;

  // Drive letter -> folder, for the machine.
  const std::map<char, std::filesystem::path>& drives() const { return drives_; }
  // Pictures converted this time (not taken from the cache).
  std::size_t converted() const { return converted_; }

  // The program opened `dos_path` (see FileLayer::watch_opens).
  void opened(std::string_view dos_path);
  // After the run: keeps the generated movie's memory file and the picture
  // shown last. false with one line in *error.
  bool keep_memory(std::string* error);

private:
  friend std::unique_ptr<PlaySetup> prepare_play(const PlayRequest&, std::string*);
  struct Picture {
    std::filesystem::path source; // as found
    std::string dos_path;         // how the script names it (code page 932)
  };
  std::map<char, std::filesystem::path> drives_;
  std::filesystem::path temporary_; // the generated drive's parent, removed at the end
  std::filesystem::path memory_;    // the state folder of these PATHs; empty: none kept
  std::vector<Picture> pictures_;
  std::optional<std::size_t> last_shown_;
  std::size_t converted_ = 0;
};

// The setup for those PATHs, or nullptr with one line in *error (no
// "vistrell:" prefix): a path that is missing or of no kind that plays,
// a folder with nothing to play (the places searched are named), a
// script or drive folder among other PATHs, a picture that cannot be read.
std::unique_ptr<PlaySetup> prepare_play(const PlayRequest& request, std::string* error);

// Whether a folder holds pictures (a file of a picture extension) and no
// movie list where the program looks: the hint for "--drive D=FOLDER".
bool holds_only_pictures(const std::filesystem::path& folder);

class Drives;

// When no movie list is where the program looks for it (the places depend
// on the program path, code page 932): lines for the user naming each
// place and the folder its drive is mapped to, and for a folder that holds
// only pictures, how to play them. Empty when a list is there.
std::vector<std::string> missing_list_lines(const Drives& drives, std::string_view program);

// Natural order of names: runs of digits by their value, the rest by ASCII
// case-folded bytes ("IMG2" before "img10").
bool natural_less(std::string_view a, std::string_view b);

} // namespace vistrell::host
