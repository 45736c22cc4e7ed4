// Events files and argument vectors of any content through the command
// line's parsers.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/entries/entries.h"
#include "host/cli/options.h"

namespace vistrell::fuzz {

int events_entry(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto events = host::parse_events(text, "fuzz", &error);
  if (!events && error.rfind("events fuzz:", 0) != 0) return 1;
  if (events) {
    for (const host::InputEvent& e : *events) {
      if (e.t_ms > 0xFFFFFFFFFFFFull) return 2;
    }
  }

  // The same bytes as arguments, one a line.
  std::vector<std::string_view> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      args.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  error.clear();
  const auto line = host::parse_command_line(args, &error);
  if (!line && error.empty()) return 3;
  if (line && line->battery && (*line->battery < 0 || *line->battery > 4)) return 4;
  return 0;
}

} // namespace vistrell::fuzz
