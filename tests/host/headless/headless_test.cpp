// The headless frontend's event list on its own: events in time order,
// BACK events that wait for a hand-over, and the count of what is left.
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "host/headless/headless_frontend.h"

namespace vistrell::host {
namespace {

// What the frontend delivers, as "k<code>@t", "c@t", "b@t".
struct Recorder final : InputSink {
  std::vector<std::string> seen;
  bool ended = false;
  void key(uint64_t t, uint16_t code, bool, bool) override {
    seen.push_back("k" + std::to_string(code) + "@" + std::to_string(t));
  }
  void close(uint64_t t) override { seen.push_back("c@" + std::to_string(t)); }
  void back(uint64_t t) override { seen.push_back("b@" + std::to_string(t)); }
  void end_loop() override { ended = true; }
};

// Pumps an idle machine (nothing queued) until the frontend ends the loop.
void drain(HeadlessFrontend& f, Recorder& r) {
  QueueState idle;
  for (int i = 0; i < 10'000'000 && !r.ended; ++i)
    f.pump(idle, r);
}

TEST(HeadlessEvents, ManyEventsArriveInTimeOrderStableAndAllOfThem) {
  // Shuffled keys, several to a millisecond, with BACK events between that
  // nothing waits for: they are dropped, the keys keep their order.
  std::vector<InputEvent> events;
  for (uint16_t i = 0; i < 60'000; ++i) {
    events.push_back(
        {uint64_t{i} / 3 * 7, InputEvent::Key, static_cast<uint16_t>(i % 50000), false, false});
    if (i % 11 == 0) events.push_back({uint64_t{i} * 2, InputEvent::Back});
  }
  std::vector<std::string> expected;
  for (const auto& e : events)
    if (e.kind == InputEvent::Key)
      expected.push_back("k" + std::to_string(e.key) + "@" + std::to_string(e.t_ms));
  std::shuffle(events.begin(), events.end(), std::mt19937(3));
  // Equal times keep the file's order: restore it for the keys of one ms.
  std::stable_sort(events.begin(), events.end(), [](const InputEvent& a, const InputEvent& b) {
    return a.t_ms == b.t_ms && a.kind == InputEvent::Key && b.kind == InputEvent::Key &&
           a.key < b.key;
  });
  HeadlessOptions o;
  o.events = events;
  o.limit_ms.reset();
  HeadlessFrontend f(std::move(o));
  EXPECT_EQ(f.pending_events(), events.size());
  Recorder r;
  drain(f, r);
  ASSERT_FALSE(r.seen.empty());
  EXPECT_EQ(r.seen.back().substr(0, 1), "c"); // closed when nothing was left
  r.seen.pop_back();
  std::vector<std::string> keys = r.seen;
  std::sort(keys.begin(), keys.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(keys == expected);
  EXPECT_TRUE(
      std::is_sorted(r.seen.begin(), r.seen.end(), [](const std::string& a, const std::string& b) {
        return std::stoull(a.substr(a.find('@') + 1)) < std::stoull(b.substr(b.find('@') + 1));
      }));
  EXPECT_EQ(f.pending_events(), 0u);
}

TEST(HeadlessEvents, BackWaitsForTheHandOverOfItsMillisecondAndStaleBacksAreDropped) {
  HeadlessOptions o;
  o.events = {{5, InputEvent::Back},
              {10, InputEvent::Back},
              {10, InputEvent::Key, 7, false, false},
              {20, InputEvent::Back},
              {30, InputEvent::Key, 8, false, false}};
  o.limit_ms.reset();
  HeadlessFrontend f(std::move(o));
  Recorder r;
  QueueState idle;
  f.pump(idle, r); // jumps to 10: the BACK of 5 waited for nothing, the one of 10 is kept
  EXPECT_EQ(r.seen, std::vector<std::string>{"k7@10"});
  EXPECT_EQ(f.pending_events(), 3u);
  f.hand_over_begins(HandOver::window_call_103); // at 10: the BACK of 10 ends it
  f.pump(idle, r);
  EXPECT_EQ(r.seen.back(), "b@10");
  f.hand_over_ends();
  for (int i = 0; i < 11; ++i)
    f.dispatched();
  f.hand_over_begins(HandOver::call_141); // at 21: the BACK of 20 is stale
  EXPECT_EQ(f.pending_events(), 1u);
  f.pump(idle, r);
  EXPECT_EQ(r.seen.back(), "k8@30");
  f.pump(idle, r); // no scripted BACK was left: the hand-over lasts a second
  EXPECT_EQ(r.seen.back(), "b@1021");
}

} // namespace
} // namespace vistrell::host
