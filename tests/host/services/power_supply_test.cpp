// Where the battery state comes from.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

#include "host/services/power_supply.h"
#include "tests/support/test_window.h"

namespace vistrell::host::testing {
namespace {

namespace fs = std::filesystem;

// Builds throwaway folder trees shaped like a host's power supply listing and checks the battery
// state read from them, from 0 to 4 or nothing when it cannot be told. Each case goes through
// make_tree, read_host_battery and removal of the tree. The last test checks that a state set in
// the machine's options is what the service answers.
struct Supply {
  std::string name, type, online, capacity; // empty: file absent
};

// The random suffix keeps runs from sharing a folder. The caller removes the tree.
fs::path make_tree(const std::vector<Supply>& supplies) {
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / ("vistrell-power-" + std::to_string(rd()));
  for (const Supply& s : supplies) {
    fs::create_directories(root / s.name);
    auto put = [&](const char* file, const std::string& v) {
      if (!v.empty()) std::ofstream(root / s.name / file) << v << "\n";
    };
    put("type", s.type);
    put("online", s.online);
    put("capacity", s.capacity);
  }
  // With an empty list the loop creates nothing, so this makes the root exist and the "nothing"
  // case reads an empty folder, not a missing one.
  fs::create_directories(root);
  return root;
}

TEST(ShellBattery, HostPowerSupplies) {
  struct Case {
    const char* name;
    std::vector<Supply> supplies;
    std::optional<int> expected;
  };
  // A supply that is online gives 4 whatever the battery holds, even at 10; otherwise the capacity
  // decides.
  const std::vector<Case> cases = {
      {"nothing", {}, std::nullopt},
      {"mains online", {{"AC", "Mains", "1", ""}, {"BAT0", "Battery", "", "10"}}, 4},
      {"mains offline, battery 80", {{"AC", "Mains", "0", ""}, {"BAT0", "Battery", "", "80"}}, 3},
      {"battery 60", {{"BAT0", "Battery", "", "60"}}, 2},
      {"battery 30", {{"BAT0", "Battery", "", "30"}}, 1},
      {"battery 5", {{"BAT0", "Battery", "", "5"}}, 0},
      {"battery without capacity", {{"BAT0", "Battery", "", ""}}, std::nullopt},
      {"garbage capacity", {{"BAT0", "Battery", "", "lots"}}, std::nullopt},
      {"usb online", {{"usb", "USB", "1", ""}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = make_tree(c.supplies);
    EXPECT_EQ(read_host_battery(root), c.expected);
    fs::remove_all(root);
  }
  EXPECT_EQ(read_host_battery("/nonexistent/power"), std::nullopt);
}

TEST(ShellBattery, ASettingWinsOverTheHost) {
  for (const int state : {0, 3, 4, 5}) {
    MachineOptions o;
    o.battery = state;
    auto m = make_machine(std::move(o));
    EXPECT_EQ(shell_get_battery_state(), state);
  }
}

} // namespace
} // namespace vistrell::host::testing
