/*
 * Turns the built-in key table and the guide rows into readable help, either as pairs of keys and
 * meaning or as lines laid out in two columns. key_guide_text builds on key_guide, which has
 * keys_text collect each row's desktop keys and joined write together those that belong together.
 * The result is rebuilt on each call.
 */
#include "host/frontend/key_guide.h"

#include <algorithm>

namespace vistrell::host {
namespace {

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto blank = text.find(' ');
    // A blank at position 0 is a leading or repeated one and yields no empty word.
    if (blank != 0) out.push_back(text.substr(0, blank));
    text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
  }
  return out;
}

std::vector<std::string_view> keys_of(std::string_view target) {
  std::vector<std::string_view> keys;
  for (const BuiltInKey& k : built_in_keys)
    if (k.target == target) keys.push_back(k.key);
  return keys;
}

// "Keypad 4", "Keypad 8" as "Keypad 4/8": the words the names share are
// written once.
std::string joined(const std::vector<std::string_view>& names, std::string_view separator) {
  // Needs at least one name. The shared part ends after the first name's last blank, and one name
  // that differs there resets it to 0, so all are written in full.
  std::size_t shared = names.front().rfind(' ');
  shared = shared == std::string_view::npos ? 0 : shared + 1;
  for (const auto name : names)
    if (name.substr(0, shared) != names.front().substr(0, shared)) shared = 0;
  std::string out(names.front());
  for (std::size_t i = 1; i < names.size(); ++i)
    out += std::string(separator) + std::string(names[i].substr(shared));
  return out;
}

std::string keys_text(const KeyGuideRow& row) {
  // "F1-F10" is the range of its two ends; other rows list their targets.
  std::vector<std::string_view> targets = words(row.targets);
  std::string_view separator = "/";
  if (targets.size() == 1 && targets[0].find('-') != std::string_view::npos) {
    const auto dash = targets[0].find('-');
    targets = {targets[0].substr(0, dash), targets[0].substr(dash + 1)};
    separator = "-";
  }
  std::vector<std::vector<std::string_view>> keys;
  std::size_t alternatives = 0;
  for (const auto target : targets) {
    keys.push_back(keys_of(target));
    alternatives = std::max(alternatives, keys.back().size());
  }
  std::string out;
  // Each round takes the i-th key of every target that has one, so SMALLER and BIGGER give "-/="
  // and then "Keypad -/+".
  for (std::size_t i = 0; i < alternatives; ++i) {
    std::vector<std::string_view> names;
    for (const auto& k : keys)
      if (i < k.size()) names.push_back(k[i]);
    if (!out.empty()) out += ", ";
    out += joined(names, separator);
  }
  if (!row.also.empty()) out += (out.empty() ? "" : ", ") + std::string(row.also);
  return out;
}

} // namespace

std::vector<KeyGuideLine> key_guide() {
  std::vector<KeyGuideLine> lines;
  for (const KeyGuideRow& row : key_guide_rows)
    lines.push_back({keys_text(row), row.does});
  return lines;
}

std::vector<std::string> key_guide_text(std::size_t keys_column, std::size_t width) {
  std::vector<std::string> out;
  const std::size_t room = keys_column > 3 ? keys_column - 3 : 1; // indent 2, a blank after
  for (const KeyGuideLine& line : key_guide()) {
    // The keys are cut after a comma to fit their column.
    std::vector<std::string> parts;
    std::string_view rest = line.keys;
    // With a room of 25, "Left/Up/Right/Down, A/W/D/S, Keypad 4/8/6/2" is cut after "Down," and
    // the remaining 23 characters fit. A piece without a comma in reach stays whole.
    while (rest.size() > room) {
      std::size_t cut = rest.substr(0, room).rfind(", ");
      if (cut == std::string_view::npos) break;
      parts.emplace_back(rest.substr(0, cut + 1));
      rest = rest.substr(cut + 2);
    }
    parts.emplace_back(rest);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::string text = (i == 0 ? "  " : "    ") + parts[i];
      if (i == 0) {
        // Keys that overrun their column still get one blank before the meaning, which then starts
        // further right.
        text.resize(std::max(text.size() + 1, keys_column), ' ');
        text += line.does;
      }
      if (text.size() > width) text.resize(width);
      out.push_back(std::move(text));
    }
  }
  return out;
}

} // namespace vistrell::host
