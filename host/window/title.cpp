/*
 * Builds the window's title from the facts about what plays, and judges from successive queue
 * states whether the movie counts as paused.
 */
#include "host/window/title.h"

#include "host/common/cp932.h"

namespace vistrell::host {

std::string slot_key(int entry) {
  if (entry < 0 || entry >= 40) return "entry " + std::to_string(entry + 1);
  // Entry 23: 23 / 10 = 2 picks "Ctrl+" and 23 % 10 + 1 = 4 gives "Ctrl+F4".
  static constexpr const char* modifiers[] = {"", "Shift+", "Ctrl+", "Ctrl+Shift+"};
  return std::string(modifiers[entry / 10]) + "F" + std::to_string(entry % 10 + 1);
}

std::string script_name(std::string_view dos_path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < dos_path.size(); ++i) {
    const auto byte = static_cast<uint8_t>(dos_path[i]);
    // A second byte can have the same value as "\", so the pair is skipped whole. A lead byte at
    // the very end has no partner and is treated as a single byte.
    if (cp932_lead_byte(byte) && i + 1 < dos_path.size()) {
      ++i; // the second byte of a double-byte character
      continue;
    }
    if (byte == '\\' || byte == ':') start = i + 1;
  }
  return cp932_text_to_utf8(dos_path.substr(start));
}

std::string window_title(const TitleFacts& facts) {
  std::string title;
  const auto add = [&title](const std::string& part) {
    title += (title.empty() ? "" : " - ") + part;
  };
  if (!facts.notice.empty()) add(facts.notice);
  if (facts.shell) add("the shell has the machine, any key returns");
  if (!facts.script.empty())
    add(facts.script + " (" + slot_key(facts.entry) +
        (facts.paused && !facts.shell ? ", paused" : "") + ")");
  add("VISTRELL");
  return title;
}

bool PauseSense::update(const QueueState& state) {
  // The same length of chain after which the window paces it (idle_pause_ms).
  if (is_idle_chain(state)) {
    paused_ = true;
    last_idle_ms_ = state.now_ms;
  } else if (paused_ && state.now_ms >= last_idle_ms_ + settle_ms) {
    paused_ = false;
  }
  return paused_;
}

} // namespace vistrell::host
