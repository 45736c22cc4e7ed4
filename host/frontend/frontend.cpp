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
  constexpr uint64_t idle_after = 50;
  return !state.empty && state.only_self_posted && state.idle_chain >= idle_after;
}

uint64_t idle_pause_ms(const QueueState& state) {
  // A paused movie keeping its ticks alive: let it run at about the
  // panel's refresh rate.
  constexpr uint64_t pause = 16;
  if (!is_idle_chain(state)) return 0;
  uint64_t p = pause;
  if (state.next_deadline_ms)
    p = std::min(p, *state.next_deadline_ms > state.now_ms ? *state.next_deadline_ms - state.now_ms
                                                           : uint64_t{0});
  return p;
}

} // namespace vistrell::host
