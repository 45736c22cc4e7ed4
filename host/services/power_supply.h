// The battery state the shell reports (service 177): 0-3 battery levels
// (3 full), 4 mains.
#pragma once
#include "host/host_only.h"

#include <filesystem>
#include <optional>

namespace vistrell::host {

inline constexpr int battery_mains = 4;

// Reads the host's power supplies under `root` (/sys/class/power_supply):
// a Mains or USB supply that is online gives 4; else the first battery's
// capacity in percent gives 0 (below 25) to 3 (75 and above); nullopt when
// neither is found.
std::optional<int> read_host_battery(const std::filesystem::path& root);

// Capacity in percent to level 0-3.
int battery_level_of_capacity(int percent);

} // namespace vistrell::host
