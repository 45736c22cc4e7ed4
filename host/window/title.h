// The window's title: what plays (the script's name and the key of its
// slot), whether the movie waits for a key, whether the shell has the
// machine, and a short notice (a snapshot written) for a moment.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "host/frontend/frontend.h"

namespace vistrell::host {

struct TitleFacts {
  std::string script;  // the script's file name (UTF-8); empty: nothing plays
  int entry = -1;      // its entry in the movie list
  bool paused = false; // the movie waits for a key
  bool shell = false;  // a hand-over to the shell is running
  std::string notice;  // shown first while it lasts; empty: none
  bool operator==(const TitleFacts&) const = default;
};

// "M.TXT (Shift+F3, paused) - VISTRELL" and the like.
std::string window_title(const TitleFacts& facts);

// The key that plays entry n of the movie list: F1-F10, with Shift for
// 10-19, Ctrl for 20-29, Ctrl+Shift for 30-39; "entry N" beyond.
std::string slot_key(int entry);

// The file name of a DOS path (after the last "\" or ":", the second byte
// of a double-byte character never taken for one), as UTF-8.
std::string script_name(std::string_view dos_path);

// Whether the program waits for a key, from what the shell's queue shows:
// a movie that is paused (or at its end, or behind its title screen) keeps
// a chain of self-posted ticks alive that changes nothing on the panel.
// Once seen, it holds until the chain has done visible work for
// `settle_ms`, so panning a paused movie does not make the title flicker.
class PauseSense {
public:
  static constexpr uint64_t settle_ms = 400;
  bool update(const QueueState& state);

private:
  bool paused_ = false;
  uint64_t last_idle_ms_ = 0;
};

} // namespace vistrell::host
