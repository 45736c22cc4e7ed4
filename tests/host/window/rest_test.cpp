#include <gtest/gtest.h>

#include "host/window/sdl_window.h"

namespace vistrell::host {
namespace {

QueueState chain(bool empty, bool only_self, uint64_t idle, std::optional<uint64_t> deadline) {
  QueueState s;
  s.now_ms = 1000;
  s.empty = empty;
  s.only_self_posted = only_self;
  s.idle_chain = idle;
  s.next_deadline_ms = deadline;
  return s;
}

TEST(Rest, OnlyIdleSelfPostedChainsRestAndLongIdleOnesLonger) {
  const struct {
    QueueState state;
    uint64_t rest;
  } table[] = {
      {chain(false, false, 500, std::nullopt), 0}, // other messages wait
      {chain(false, true, 0, std::nullopt), 0},    // the chain is drawing
      {chain(true, true, 500, std::nullopt), 0},   // nothing queued: pump waits anyway
      {chain(false, true, 60, std::nullopt), 16},  // a paused movie
      {chain(false, true, 200, std::nullopt), 50}, // paused for a while
      {chain(false, true, 200, 1030), 30},         // a timer is due sooner
      {chain(false, true, 200, 1005), 5},          {chain(false, true, 200, 900), 0},
  };
  for (const auto& row : table)
    EXPECT_EQ(rest_ms(row.state), row.rest)
        << row.state.empty << row.state.only_self_posted << " " << row.state.idle_chain;
}

} // namespace
} // namespace vistrell::host
