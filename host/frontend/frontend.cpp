#include "host/frontend/frontend.h"

#include <algorithm>

#include "host/frontend/input.h"

namespace vistrell::host {

bool Frontend::key_held(uint16_t key, const KeyContext& dispatched) const {
  if (!dispatched.dispatching_key) return false;
  if (key == KEY_SHIFT) return dispatched.shift;
  if (key == KEY_CTRL) return dispatched.ctrl;
  return key == dispatched.key;
}

bool is_idle_chain(const QueueState& state) {
  constexpr uint64_t idle_after = 50; // the first step of idle_pause_ms
  return !state.empty && state.only_self_posted &&
         std::max(state.idle_chain, state.still_chain) >= idle_after;
}

uint64_t idle_pause_ms(const QueueState& state) {
  // A chain this long that showed nothing new is a paused movie keeping its
  // ticks alive: let it run at about the panel's refresh rate; after about
  // a second of it, at 20 ticks a second. A chain that has changed nothing
  // at all for a while (still, not only showing screens seen a moment ago)
  // rests a whole second: nothing it does can be seen or counted, and keys,
  // timers and every other deadline end the rest at once.
  constexpr struct {
    uint64_t after; // ticks of the chain
    uint64_t pause; // ms
  } steps[] = {{50, 16}, {110, 50}};
  constexpr uint64_t still_after = 130;
  constexpr uint64_t still_pause = 1000;
  if (state.empty || !state.only_self_posted) return 0;
  const uint64_t chain = std::max(state.idle_chain, state.still_chain);
  uint64_t p = 0;
  for (const auto& step : steps)
    if (chain >= step.after) p = step.pause;
  if (state.still_chain >= still_after) p = still_pause;
  if (p == 0) return 0;
  if (state.next_deadline_ms)
    p = std::min(p, *state.next_deadline_ms > state.now_ms ? *state.next_deadline_ms - state.now_ms
                                                           : uint64_t{0});
  return p;
}

} // namespace vistrell::host
