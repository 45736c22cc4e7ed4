// The shell's table of handlers against the device's table of services, and
// the argument bytes of each call word against what was pushed.
#include <algorithm>
#include <gtest/gtest.h>

#include "device/services.h"
#include "host/machine/machine.h"
#include "host/services/services.h"
#include "tests/support/test_window.h"

namespace vistrell::host::testing {
namespace {

// Checks the shell's dispatch of service calls from two sides. The first test compares the numbers
// the shell handles with those in the device's table. The second sends hand-made call words
// through Shell::gate and follows the answer, the device level, the count of refused calls and the
// trace.
TEST(ShellTable, EveryServiceOfTheDeviceHasExactlyOneHandler) {
  std::vector<uint16_t> handled = Shell::handled_services();
  std::vector<uint16_t> device;
  for (const device_service_entry& e : device_service_table)
    device.push_back(e.number);
  // Sorting drops no duplicates, so a service handled twice makes the lists differ just as a
  // missing one does.
  std::sort(handled.begin(), handled.end());
  std::sort(device.begin(), device.end());
  EXPECT_EQ(handled, device);
}

// The service goes in the low half and the byte count in the high half: service 6 with 4 bytes
// gives 0x00040006.
uint32_t word_of(uint16_t service, uint16_t arg_bytes) {
  return (static_cast<uint32_t>(arg_bytes) << 16) | service;
}

TEST(ShellServe, ACallWordWhoseBytesDifferFromThePushedArgumentsIsTracedAndAnswered0) {
  auto m = make_machine();
  ASSERT_TRUE(m);
  Shell& shell = m->shell();
  const shell_arg level{SHELL_ARG_WORD, -3, nullptr};
  struct Case {
    const char* name;
    uint32_t call_word;
    const shell_arg* args;
    int16_t count;
    int32_t answer;      // what the call answers
    int16_t level_after; // the device level afterwards
    uint64_t mismatched; // calls refused so far
  };
  // The cases share one machine and depend on their order. Three refusals leave the level at 1 and
  // raise the count to 3; the fourth call is accepted, answers the old level 1 and stores -3.
  const std::vector<Case> cases = {
      {"too few bytes", word_of(SVC_set_device_level, 0), &level, 1, 0, 1, 1},
      {"a long's bytes for a word", word_of(SVC_set_device_level, 4), &level, 1, 0, 1, 2},
      {"bytes without arguments", word_of(SVC_get_instance, 2), nullptr, 0, 0, 1, 3},
      {"as the table says", device_call_word(SVC_set_device_level), &level, 1, 1, -3, 3},
      {"no arguments, no bytes", device_call_word(SVC_get_instance), nullptr, 0, 0x0DA0, -3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the single record expected below belongs to this call, refused or
    // not.
    m->trace().clear();
    EXPECT_EQ(Shell::gate(&shell, c.call_word, c.args, c.count), c.answer);
    EXPECT_EQ(shell.device_level(), c.level_after);
    EXPECT_EQ(shell.mismatched_calls(), c.mismatched);
    ASSERT_EQ(m->trace().records().size(), 1u);
    const TraceRecord& r = m->trace().records()[0];
    EXPECT_EQ(r.service, call_word_service(c.call_word));
    EXPECT_EQ(r.result, c.answer);
    EXPECT_EQ(r.args.size(), static_cast<std::size_t>(c.count));
  }
}

} // namespace
} // namespace vistrell::host::testing
