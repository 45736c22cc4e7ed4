// The battery state the shell reports (service 177): 0-3 battery levels
// (3 full), 4 mains.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace vistrell::host {

inline constexpr int battery_mains = 4;

// Reads the host's power supplies under `root` (/sys/class/power_supply):
// a Mains or USB supply that is online gives 4; else the first battery's
// capacity in percent gives 0 (below 25) to 3 (75 and above); nullopt when
// neither is found.
std::optional<int> read_host_battery(const std::filesystem::path& root);

// Capacity in percent to level 0-3.
int battery_level_of_capacity(int percent);

// The battery state of service 177: the fixed state when one is set; else
// the host's power supplies, read at most once a second of the clock; else
// mains.
class Battery {
public:
  Battery(std::optional<int> fixed, std::filesystem::path root)
      : fixed_(fixed), root_(std::move(root)) {}
  void set_fixed(std::optional<int> state) { fixed_ = state; }
  int state(uint64_t now_ms);

private:
  static constexpr uint64_t reread_ms = 1000;

  std::optional<int> fixed_;
  std::filesystem::path root_;
  std::optional<int> host_;              // what the host's supplies said
  std::optional<uint64_t> host_read_ms_; // when they were read
};

} // namespace vistrell::host
