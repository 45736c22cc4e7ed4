// The shell's one message queue with what decides when the loop hands out
// a message: timers, time hooks, the end of the loop (quit, a requested end,
// the grace after close) and the state of a hand-over.
#pragma once
#include "host/host_only.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/frontend/frontend.h"

namespace vistrell::host {

// One waiting message. Trivial, so that the ring's ten thousand slots are
// not written before they are used: write `Message m{}` for a cleared one.
struct Message {
  uint64_t t_ms; // due time; the message record shows its low 32 bits
  uint16_t window;
  uint16_t message;
  uint16_t wparam;
  int32_t lparam;
  bool self_posted; // posted by the program (service 3)
  bool shift;       // with a key: Shift and Ctrl as they came
  bool ctrl;
};

// Messages ordered by time and, within one millisecond, by arrival, kept
// in a ring of fixed records allocated once: nothing is allocated per
// message, and an insert moves only the records due later.
class MessageRing {
public:
  explicit MessageRing(std::size_t capacity);

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == capacity_; }
  // Whether every waiting message was posted by the program (false when empty).
  bool only_self_posted() const { return size_ != 0 && self_posted_ == size_; }
  // The i-th message in order (i < size()).
  const Message& operator[](std::size_t i) const { return slots_[slot(i)]; }

  // Places the message after every message due at or before its time;
  // false (and nothing kept) when the ring is full.
  bool insert(const Message& m);
  // Takes the first message; the ring must not be empty.
  Message pop_front();
  // Drops every message for which `drop` answers true, keeping the order.
  template <class Drop> void erase_if(Drop drop) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      const Message m = slots_[slot(i)];
      if (drop(m)) {
        self_posted_ -= m.self_posted ? 1 : 0;
        continue;
      }
      slots_[slot(kept++)] = m;
    }
    size_ = kept;
  }

private:
  std::size_t slot(std::size_t i) const { return (head_ + i) % capacity_; }

  std::unique_ptr<Message[]> slots_;
  std::size_t capacity_;
  std::size_t head_ = 0; // slot of the first message
  std::size_t size_ = 0;
  std::size_t self_posted_ = 0; // messages with self_posted among them
};

// What the shell counts of the chain it is running, for the frontend's
// QueueState.
struct ChainCounts {
  uint64_t idle = 0;
  uint64_t still = 0;
  uint64_t screen_generation = 0;
};

class MessageQueue {
public:
  // Posts fail once this many messages wait.
  static constexpr std::size_t post_limit = 10000;
  // Room beyond that for input and timer messages; past it they are dropped
  // (a timer tries again when it next falls due).
  static constexpr std::size_t input_reserve = 1024;

  // The frontend gives the time and, while next() waits, the input.
  MessageQueue(Frontend& frontend, uint64_t close_grace_ms);

  uint64_t now_ms() const { return frontend_.now_ms(); }
  std::size_t size() const { return ring_.size(); }

  // ---- messages ----
  // Queues a message of the program at the current time; false when
  // post_limit messages wait.
  bool post(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam);
  // Queues a key or close at its input event's time; dropped when even the
  // reserve is full.
  void push(const Message& m) { ring_.insert(m); }
  // Drops the window's timers and waiting messages.
  void drop_window(uint16_t window);

  // ---- timers ----
  // (Re)starts the timer; answers its id (1 for id 0), or 0 while failures
  // are injected. Intervals below 1 ms count as 1 ms.
  int32_t set_timer(uint16_t window, uint16_t id, uint16_t ms);
  // Stops the timer and drops its waiting message; 1 when it ran.
  int32_t kill_timer(uint16_t window, uint16_t id);
  bool timer_running(uint16_t id) const;
  void fail_next_timer_starts(int n) { failing_timer_starts_ = n; }

  // ---- time hooks ----
  // Calls fn once when the clock reaches t (before messages due later);
  // returns an id for cancel_at_time.
  uint64_t at_time(uint64_t t_ms, std::function<void()> fn);
  void cancel_at_time(uint64_t id);

  // ---- the end of the loop ----
  // From now on next() answers false (post quit, the frontend's end).
  void quit() { quit_ = true; }
  bool quit_requested() const { return quit_; }
  // The next outermost next() answers false, once.
  void request_end() { end_requested_ = true; }
  // Close went to the window: the loop ends close_grace_ms later if still running.
  void close_sent();
  // A new window starts without a close pending.
  void window_created() { close_sent_ms_.reset(); }

  // ---- hand-overs ----
  void begin_hand_over();
  void end_hand_over();
  // The user came back from the shell's screen (ignored outside a hand-over).
  void back();
  bool back_arrived() const { return back_arrived_; }
  bool in_hand_over() const { return hand_over_depth_ > 0; }

  // Waits (through the frontend's pump, which delivers input to `sink`) for
  // the next message and takes it; false when the loop is over, or when the
  // user came back during a hand-over's own loop (`outermost` false).
  // `chains` and `screen` go to the frontend in its QueueState.
  bool next(Message& out, bool outermost, InputSink& sink, const ChainCounts& chains,
            const uint8_t* screen);

private:
  struct Timer {
    uint16_t window;
    uint16_t id;
    uint32_t interval_ms;
    uint64_t due_ms;
    bool queued; // its message waits in the queue
  };
  struct Hook {
    uint64_t t_ms;
    uint64_t id;
    std::function<void()> fn;
  };

  void run_due_hooks();
  void queue_due_timers();
  bool leaves_hand_over(bool outermost) const;
  QueueState state(const ChainCounts& chains, const uint8_t* screen) const;

  Frontend& frontend_;
  uint64_t close_grace_ms_;
  MessageRing ring_;
  std::vector<Timer> timers_;
  std::vector<Hook> hooks_; // by time, then by arrival
  uint64_t next_hook_id_ = 0;
  int failing_timer_starts_ = 0;
  bool quit_ = false;          // next() answers false from now on
  bool end_requested_ = false; // the next outermost next() answers false
  std::optional<uint64_t> close_sent_ms_;
  int hand_over_depth_ = 0;
  bool back_arrived_ = false;
};

} // namespace vistrell::host
