// What the command line tells the desktop window frontend.
#pragma once
#include "host/host_only.h"

#include <filesystem>
#include <optional>

namespace vistrell::host {

enum class Aspect { square, tall }; // tall shows each panel row twice
enum class Tint { grey, lcd };      // plain greys, or a greenish panel

struct WindowOptions {
  int scale = 0; // integer scale; 0 fits the desktop
  Aspect aspect = Aspect::square;
  Tint tint = Tint::grey;
  std::optional<std::filesystem::path> keymap; // key-map file (--keymap)
  std::filesystem::path snapshot_folder = "."; // where F12 writes its PNGs
  bool pacing = true; // pace self-sustaining tick chains (off only for benchmarks)
};

} // namespace vistrell::host
