/*
 * Derives the reported battery state from small text files under a root directory. state() answers
 * the fixed value if one is set, otherwise a cached reading that read_host_battery renews. Missing
 * or malformed files count as absent.
 */
#include "host/services/power_supply.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace vistrell::host {

namespace {

std::optional<std::string> first_line(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  // A trailing CR or space would break the exact type comparisons and number_in's whole-line
  // check.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  return line;
}

std::optional<int> number_in(const std::filesystem::path& file) {
  const auto line = first_line(file);
  if (!line || line->empty()) return std::nullopt;
  try {
    std::size_t used = 0;
    const int v = std::stoi(*line, &used);
    // Rejects trailing characters: "85" uses 2 of 2, "85%" just 2 of 3.
    if (used != line->size()) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

} // namespace

int battery_level_of_capacity(int percent) {
  if (percent >= 75) return 3;
  if (percent >= 50) return 2;
  if (percent >= 25) return 1;
  return 0;
}

std::optional<int> read_host_battery(const std::filesystem::path& root) {
  std::error_code ec;
  std::vector<std::filesystem::path> supplies;
  for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    supplies.push_back(it->path());
  if (ec && supplies.empty()) return std::nullopt;
  // Directory order is unspecified; sorting makes the choice of the first battery repeatable.
  std::sort(supplies.begin(), supplies.end());

  std::optional<int> battery;
  for (const auto& supply : supplies) {
    const auto type = first_line(supply / "type");
    if (!type) continue;
    if (*type == "Mains" || *type == "USB") {
      if (number_in(supply / "online").value_or(0) == 1) return battery_mains;
    } else if (*type == "Battery" && !battery) {
      // An unreadable capacity leaves battery empty, so the next battery gets its turn.
      if (const auto capacity = number_in(supply / "capacity"))
        battery = battery_level_of_capacity(std::clamp(*capacity, 0, 100));
    }
  }
  return battery;
}

int Battery::state(uint64_t now_ms) {
  if (fixed_) return *fixed_;
  // A clock that went back also forces a reading. A failed reading is kept as well, so mains is
  // answered until the next one.
  if (!host_read_ms_ || now_ms >= *host_read_ms_ + reread_ms || now_ms < *host_read_ms_) {
    host_ = read_host_battery(root_);
    host_read_ms_ = now_ms;
  }
  return host_.value_or(battery_mains);
}

} // namespace vistrell::host
