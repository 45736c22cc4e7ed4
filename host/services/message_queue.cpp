/*
 * Orders messages by due time and runs the loop that hands them out one by one. Posted messages,
 * input and timer messages share one ring. next() first checks the reasons to stop, then runs
 * hooks and queues due timers, lets the frontend pump, repeats both steps for the time that
 * passed, and takes the earliest message. Flags set during the pump end the loop before a message
 * is taken.
 */
#include "host/services/message_queue.h"

#include <algorithm>
#include <type_traits>

#include "device/messages.h"

namespace vistrell::host {

// ---- the ring ------------------------------------------------------------------------

// The slots are left as they come until a message is placed in them.
static_assert(std::is_trivially_default_constructible_v<Message>);

MessageRing::MessageRing(std::size_t capacity)
    : slots_(std::make_unique_for_overwrite<Message[]>(capacity)), capacity_(capacity) {}

bool MessageRing::insert(const Message& m) {
  if (full()) return false;
  // The first message due later than m (binary search over the order).
  std::size_t lo = 0, hi = size_;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    // Equal times move lo on, which keeps arrival order. With times 10, 20, 20, 30 and a new 20,
    // mid 2 gives lo 3, then mid 3 gives hi 3, so it goes just before the 30.
    if ((*this)[mid].t_ms <= m.t_ms)
      lo = mid + 1;
    else
      hi = mid;
  }
  for (std::size_t i = size_; i > lo; --i)
    slots_[slot(i)] = slots_[slot(i - 1)];
  slots_[slot(lo)] = m;
  ++size_;
  self_posted_ += m.self_posted ? 1 : 0;
  return true;
}

Message MessageRing::pop_front() {
  const Message m = slots_[head_];
  head_ = slot(1);
  --size_;
  self_posted_ -= m.self_posted ? 1 : 0;
  return m;
}

// ---- the queue -----------------------------------------------------------------------

MessageQueue::MessageQueue(Frontend& frontend, uint64_t close_grace_ms)
    : frontend_(frontend), close_grace_ms_(close_grace_ms), ring_(post_limit + input_reserve) {}

bool MessageQueue::post(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam) {
  // Counts every waiting message, not just posts, so the ring's last 1024 slots are left to push
  // and the timers.
  if (ring_.size() >= post_limit) return false;
  return ring_.insert(Message{now_ms(), window, message, wparam, lparam, true, false, false});
}

void MessageQueue::drop_window(uint16_t window) {
  std::erase_if(timers_, [window](const Timer& t) { return t.window == window; });
  ring_.erase_if([window](const Message& m) { return m.window == window; });
}

void MessageQueue::close_sent() {
  // A repeated close keeps the first time, so it can't prolong the grace.
  if (!close_sent_ms_) close_sent_ms_ = now_ms();
}

// ---- timers --------------------------------------------------------------------------

int32_t MessageQueue::set_timer(uint16_t window, uint16_t id, uint16_t ms) {
  if (failing_timer_starts_ > 0) {
    --failing_timer_starts_;
    return 0;
  }
  kill_timer(window, id); // setting an existing timer again restarts it
  const uint32_t interval = std::max<uint32_t>(ms, 1);
  timers_.push_back(Timer{window, id, interval, now_ms() + interval, false});
  return id != 0 ? id : 1;
}

int32_t MessageQueue::kill_timer(uint16_t window, uint16_t id) {
  const auto before = timers_.size();
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
  ring_.erase_if([&](const Message& m) {
    // A MSG_TIMER the program posted itself stays; only those made by queue_due_timers go.
    return !m.self_posted && m.message == MSG_TIMER && m.window == window && m.wparam == id;
  });
  return timers_.size() != before ? 1 : 0;
}

bool MessageQueue::timer_running(uint16_t id) const {
  return std::any_of(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
}

void MessageQueue::queue_due_timers() {
  const uint64_t now = now_ms();
  for (Timer& timer : timers_) {
    if (timer.due_ms > now) continue;
    // The message carries the due time rather than now, so it sorts ahead of messages dated after
    // that moment. On a full ring queued stays false.
    if (!timer.queued)
      timer.queued = ring_.insert(
          Message{timer.due_ms, timer.window, MSG_TIMER, timer.id, 0, false, false, false});
    // One message waits at most; a late clock does not pile them up.
    timer.due_ms += timer.interval_ms;
    // Skips missed periods: interval 100, due 1000 and now 1350 give 1100, still past, so 1450;
    // with now 1050 it stays 1100.
    if (timer.due_ms <= now) timer.due_ms = now + timer.interval_ms;
  }
}

// ---- time hooks ----------------------------------------------------------------------

uint64_t MessageQueue::at_time(uint64_t t_ms, std::function<void()> fn) {
  const uint64_t id = ++next_hook_id_;
  const auto at = std::upper_bound(hooks_.begin(), hooks_.end(), t_ms,
                                   [](uint64_t t, const Hook& h) { return t < h.t_ms; });
  hooks_.insert(at, Hook{t_ms, id, std::move(fn)});
  return id;
}

void MessageQueue::cancel_at_time(uint64_t id) {
  std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void MessageQueue::run_due_hooks() {
  while (!hooks_.empty() && hooks_.front().t_ms <= now_ms()) {
    // Taken out before the call, because fn may itself add or cancel hooks and so change the
    // vector.
    Hook h = std::move(hooks_.front());
    hooks_.erase(hooks_.begin());
    h.fn();
  }
}

// ---- hand-overs ----------------------------------------------------------------------

void MessageQueue::begin_hand_over() {
  ++hand_over_depth_;
  back_arrived_ = false;
}

void MessageQueue::end_hand_over() {
  // Cleared at both ends so that one back leaves one hand-over: when a nested one ends, the
  // enclosing loop doesn't leave on the same back.
  back_arrived_ = false;
  --hand_over_depth_;
}

void MessageQueue::back() {
  if (hand_over_depth_ > 0) back_arrived_ = true;
}

bool MessageQueue::leaves_hand_over(bool outermost) const {
  return hand_over_depth_ > 0 && back_arrived_ && !outermost;
}

// ---- the loop ------------------------------------------------------------------------

QueueState MessageQueue::state(const ChainCounts& chains, const uint8_t* screen) const {
  QueueState s;
  s.now_ms = now_ms();
  s.empty = ring_.empty();
  s.only_self_posted = ring_.only_self_posted();
  s.idle_chain = chains.idle;
  s.still_chain = chains.still;
  s.screen_generation = chains.screen_generation;
  auto consider = [&s](uint64_t t) {
    s.next_deadline_ms = s.next_deadline_ms ? std::min(*s.next_deadline_ms, t) : t;
  };
  for (const Timer& t : timers_)
    consider(t.due_ms);
  // Hooks are sorted, so the first is the earliest; timers are not, so each is considered.
  if (!hooks_.empty()) consider(hooks_.front().t_ms);
  if (close_sent_ms_) consider(*close_sent_ms_ + close_grace_ms_);
  s.in_hand_over = hand_over_depth_ > 0;
  s.screen = screen;
  return s;
}

bool MessageQueue::next(Message& out, bool outermost, InputSink& sink, const ChainCounts& chains,
                        const uint8_t* screen) {
  for (;;) {
    if (quit_) return false;
    if (end_requested_) {
      // Nested loops leave the flag set, so that each one unwinds until the outermost clears it.
      if (outermost) end_requested_ = false;
      return false;
    }
    if (leaves_hand_over(outermost)) return false;
    run_due_hooks();
    queue_due_timers();
    if (close_sent_ms_ && now_ms() >= *close_sent_ms_ + close_grace_ms_) {
      quit_ = true; // the program did not end after close: the shell ends it
      continue;
    }
    frontend_.pump(state(chains, screen), sink);
    if (quit_ || end_requested_) continue;
    if (leaves_hand_over(outermost)) return false;
    // The pump may have waited; hooks and timers that fell due meanwhile must come in before the
    // earliest message is chosen.
    run_due_hooks();
    queue_due_timers();
    if (quit_ || end_requested_) continue;
    if (!ring_.empty()) {
      out = ring_.pop_front();
      // With its message taken, the timer may queue another.
      if (out.message == MSG_TIMER && !out.self_posted)
        for (Timer& t : timers_)
          if (t.window == out.window && t.id == out.wparam) t.queued = false;
      return true;
    }
  }
}

} // namespace vistrell::host
