/*
 * Turns window settings into "key=value" text and back, and carries that text to and from a small
 * file. Reading passes the size-limited file through a line parser that checks each value against
 * a range or a table of names; writing formats the fields that are set and hands the bytes to an
 * atomic write. Both directions share the name tables, so a word written for a setting is accepted
 * when read again. A bad value leaves its field as it was instead of failing the read.
 */
#include "host/window/settings.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/common/atomic_file.h"
#include "host/common/small_file.h"

namespace vistrell::host {
namespace {

// A settings file is a few lines; anything far larger is not one.
constexpr std::size_t max_settings_bytes = 64 * 1024;

constexpr std::pair<std::string_view, bool> yes_no[] = {{"yes", true}, {"no", false}};

template <typename T, std::size_t N>
std::optional<T> named(std::string_view value, const std::pair<std::string_view, T> (&names)[N]) {
  for (const auto& [name, v] : names)
    if (name == value) return v;
  return std::nullopt;
}

template <typename T, std::size_t N>
std::string_view name_of(T value, const std::pair<std::string_view, T> (&names)[N]) {
  for (const auto& [name, v] : names)
    if (v == value) return name;
  // A value missing from the table is written as the table's first name, so the order of entries
  // matters.
  return names[0].first;
}

std::optional<int> number(std::string_view value, int low, int high) {
  int n = 0;
  const char* first = value.data();
  const char* last = first + value.size();
  const auto [end, ec] = std::from_chars(first, last, n);
  // The number must fill the whole value: "4x" stops before the "x" and is refused. An empty value
  // or one too large for int sets ec.
  if (ec != std::errc{} || end != last || n < low || n > high) return std::nullopt;
  return n;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  // Lines are split at "\n" alone, so a CRLF file leaves "\r" on the value, and "yes\r" would
  // match no name.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Window positions far off any desktop are not positions.
constexpr int max_coordinate = 1 << 20;

} // namespace

std::string settings_text(const WindowSettings& s) {
  std::string text = "# vistrell's window, as last changed in the window\n";
  if (s.scale) text += "scale=" + std::to_string(*s.scale) + "\n";
  if (s.aspect) text += "aspect=" + std::string(name_of(*s.aspect, aspect_names)) + "\n";
  if (s.tint) text += "tint=" + std::string(name_of(*s.tint, tint_names)) + "\n";
  if (s.fullscreen) text += "fullscreen=" + std::string(name_of(*s.fullscreen, yes_no)) + "\n";
  if (s.x && s.y) text += "x=" + std::to_string(*s.x) + "\ny=" + std::to_string(*s.y) + "\n";
  return text;
}

WindowSettings parse_settings(std::string_view text) {
  WindowSettings s;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The rest is cut off before the line is examined, so the continue below still advances; a
    // last line without "\n" leaves nothing and ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, eq));
    const std::string_view value = trimmed(line.substr(eq + 1));
    if (key == "scale") {
      // Of several good lines the last wins, but a bad one such as "scale=17" does not undo an
      // earlier good one.
      if (auto v = number(value, 1, 16)) s.scale = v;
    } else if (key == "aspect") {
      if (auto v = named(value, aspect_names)) s.aspect = v;
    } else if (key == "tint") {
      if (auto v = named(value, tint_names)) s.tint = v;
    } else if (key == "fullscreen") {
      if (auto v = named(value, yes_no)) s.fullscreen = v;
    } else if (key == "x") {
      if (auto v = number(value, -max_coordinate, max_coordinate)) s.x = v;
    } else if (key == "y") {
      if (auto v = number(value, -max_coordinate, max_coordinate)) s.y = v;
    }
  }
  // Checked only after the loop, since x and y may come in either order.
  if (!s.x || !s.y) s.x = s.y = std::nullopt;
  return s;
}

bool read_settings(const std::filesystem::path& file, WindowSettings* settings,
                   std::string* error) {
  *settings = WindowSettings{};
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link is not taken for a missing file and
  // goes on to the read.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return true;
  std::string why;
  const auto text = read_small_file(file, max_settings_bytes, &why);
  if (!text) {
    if (error) *error = "settings " + file.string() + ": cannot be read (" + why + ")";
    return false;
  }
  *settings = parse_settings(*text);
  return true;
}

bool write_settings(const std::filesystem::path& file, const WindowSettings& settings,
                    std::string* error) {
  std::error_code ec;
  // ec is not examined: if the folder is still missing, the write below fails and supplies the
  // error.
  std::filesystem::create_directories(file.parent_path(), ec);
  const std::string text = settings_text(settings);
  std::string why;
  if (!write_bytes_atomically(file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                              &why)) {
    if (error) *error = "settings: cannot write " + why;
    return false;
  }
  return true;
}

} // namespace vistrell::host
