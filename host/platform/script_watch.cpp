/*
 * Finds the script being played by pairing two streams: `closed` keeps the last line read from a
 * text file as a name, and a later `opened` of that name with mode "r" makes it the playing
 * script. Reopening the same path at the same entry leaves `seen` alone.
 */
#include "host/platform/script_watch.h"

namespace vistrell::host {

void ScriptWatch::opened(dos_file* file, std::string_view dos_path, std::string_view mode) {
  if (mode != "r") return;
  if (!named_.empty() && dos_path == named_ &&
      (playing_.path != named_ || playing_.entry != named_entry_)) {
    playing_.path = named_;
    playing_.entry = named_entry_;
    ++playing_.seen;
  }
  reading_[file] = Reading{};
}

void ScriptWatch::line_read(dos_file* file, std::string_view line) {
  const auto it = reading_.find(file);
  if (it == reading_.end()) return;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  it->second.last_line.assign(line);
  ++it->second.lines;
}

void ScriptWatch::closed(dos_file* file) {
  const auto it = reading_.find(file);
  if (it == reading_.end()) return;
  // A file closed before a line was read leaves the former name standing.
  if (it->second.lines > 0) {
    named_ = std::move(it->second.last_line);
    named_entry_ = it->second.lines - 1;
  }
  reading_.erase(it);
}

} // namespace vistrell::host
