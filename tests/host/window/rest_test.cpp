#include <gtest/gtest.h>

#include "host/frontend/frontend.h"

namespace vistrell::host {
namespace {

QueueState chain(bool empty, bool only_self, uint64_t idle, std::optional<uint64_t> deadline,
                 uint64_t still = 0) {
  QueueState s;
  s.still_chain = still;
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
      {chain(false, true, 200, 1005), 5},
      {chain(false, true, 200, 900), 0},
      {chain(false, true, 0, std::nullopt, 60), 16}, // still counts as idle
      {chain(false, true, 200, std::nullopt, 129), 50},
      {chain(false, true, 0, std::nullopt, 130), 1000}, // still for a while: a second
      {chain(false, true, 500, std::nullopt, 0), 50},   // only screens seen before: never longer
      {chain(false, true, 0, 1250, 500), 250},          // a deadline ends the rest
      {chain(false, false, 0, std::nullopt, 500), 0},   // a key waits
      {chain(true, true, 0, std::nullopt, 500), 0},
  };
  for (const auto& row : table)
    EXPECT_EQ(idle_pause_ms(row.state), row.rest)
        << row.state.empty << row.state.only_self_posted << " " << row.state.idle_chain << " "
        << row.state.still_chain;
}

} // namespace
} // namespace vistrell::host
