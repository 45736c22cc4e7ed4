// What the command line tells the desktop window frontend.
#pragma once
#include "host/host_only.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "host/platform/script_watch.h"

namespace vistrell::host {

// How a window frontend's error begins when there is no display at all
// (rather than a display it could not use).
inline constexpr std::string_view no_display_found = "no display found";

enum class Aspect { square, tall }; // tall shows each panel row twice
enum class Tint { grey, lcd };      // plain greys, or a greenish panel

// The names of the aspects and tints, for the command line and the settings file.
inline constexpr std::pair<std::string_view, Aspect> aspect_names[] = {{"square", Aspect::square},
                                                                       {"tall", Aspect::tall}};
inline constexpr std::pair<std::string_view, Tint> tint_names[] = {{"grey", Tint::grey},
                                                                   {"lcd", Tint::lcd}};

// What is not given here comes from the settings file, else the defaults
// (the scale that fits the desktop, square, grey).
struct WindowOptions {
  int scale = 0; // integer scale; 0: not given
  std::optional<Aspect> aspect;
  std::optional<Tint> tint;
  std::optional<std::filesystem::path> keymap; // key-map file (--keymap)
  std::filesystem::path snapshot_folder = "."; // where F12 writes its PNGs
  bool pacing = true; // pace self-sustaining tick chains (off only for benchmarks)
  // Files or folders dropped on the window (all of one drop): called, then
  // the program is asked to close. Empty: drops are ignored.
  std::function<void(const std::vector<std::filesystem::path>&)> on_drop;
  // What plays, as the platform's file layer sees it. The launcher gives it,
  // because the window, loaded as a module, has a platform of its own that
  // is never installed. Empty: the window asks the platform installed in
  // its own code (tests that link the window directly).
  std::function<const PlayingScript*()> playing;
  // The settings file: read at the start, and what the user changed in the
  // window written back at the end. nullopt: none (tests, benchmarks).
  std::optional<std::filesystem::path> settings_file;
};

} // namespace vistrell::host
