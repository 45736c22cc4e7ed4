// The split between the shell and whatever runs its clock and its input:
// the shell owns the queue, the timers and the window; a frontend owns
// time, the user's keys, the picture on the desktop and the sound.
//
// The headless frontend (headless.h) runs a virtual clock that never waits;
// the desktop window runs on the real clock and blocks until input or the
// next deadline.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <optional>

namespace vistrell::host {

// What the shell knows about pending work when it is about to hand out the
// next message. Passed to Frontend::pump.
struct QueueState {
  uint64_t now_ms = 0;
  // Nothing is queued: the frontend may wait (or jump) until next_deadline_ms
  // or until input arrives.
  bool empty = true;
  // Everything queued was posted by the program to itself (service 3).
  bool only_self_posted = false;
  // Consecutive self-posted deliveries after which the screen showed no
  // change. Counted only when the frontend asks for it (counts_idle_chain).
  uint64_t idle_chain = 0;
  // Consecutive self-posted deliveries that changed nothing at all: no
  // service beyond reading and drawing, no file, far memory held as before,
  // one message posted in place of the one taken and the screen's bytes as
  // they were (docs/shell.md, "Still chains"). Counted only when the
  // frontend asks for it (counts_still_chain).
  uint64_t still_chain = 0;
  // Moves whenever the panel may have been written (the shell drew, or
  // someone took screen memory for writing); the same number means the same
  // bytes as when it was last read.
  uint64_t screen_generation = 0;
  // The earliest time something becomes due on the shell's side: a timer,
  // a time hook, the forced end after a close. nullopt: nothing.
  std::optional<uint64_t> next_deadline_ms;
  // A hand-over to the shell (services 103, 141) is running.
  bool in_hand_over = false;
  // The panel (61440 bytes), for presenting.
  const uint8_t* screen = nullptr;
};

// Where a frontend delivers input. Times are on the frontend's clock.
class InputSink {
public:
  virtual void key(uint64_t t_ms, uint16_t code, bool shift, bool ctrl) = 0;
  // The user asks to close the program: message 16 to the window.
  virtual void close(uint64_t t_ms) = 0;
  // The user comes back from a hand-over to the shell.
  virtual void back(uint64_t t_ms) = 0;
  // Ends the message loop now: the next get_message returns 0.
  virtual void end_loop() = 0;

protected:
  ~InputSink() = default;
};

// Modifier keys of the key message being dispatched, if one is.
struct KeyContext {
  bool dispatching_key = false;
  uint16_t key = 0;
  bool shift = false;
  bool ctrl = false;
};

enum class HandOver { window_call_103, call_141 };

class Frontend {
public:
  virtual ~Frontend() = default;

  // The frontend's clock in milliseconds; starts near 0 and never goes back.
  virtual uint64_t now_ms() const = 0;

  // Called each time the shell looks for the next message. Delivers the
  // input that is due into `sink`. When state.empty, it must not return
  // before something can be handed out: input delivered, the clock at or
  // past next_deadline_ms, or end_loop() called. Otherwise it should return
  // soon; it may pause briefly to pace an idle chain of self-posted ticks.
  virtual void pump(const QueueState& state, InputSink& sink) = 0;

  // One message was dispatched to the window (the virtual clock adds its
  // quantum here).
  virtual void dispatched() {}

  // Whether QueueState::idle_chain should be counted (costs a screen
  // comparison per self-posted message; only a real-clock frontend needs it).
  virtual bool counts_idle_chain() const { return false; }
  // Whether QueueState::still_chain should be counted (a frontend that
  // paces still chains: the window, and the virtual clock when asked to).
  virtual bool counts_still_chain() const { return false; }

  // A tone was asked for: pitch in Hz, length in PC timer ticks (1/18.2 s).
  virtual void tone(int16_t /*pitch*/, int16_t /*length*/) {}

  // Service 145: whether `key` is held. `dispatched` tells the modifiers of
  // the key message being dispatched. The default answers Shift and Ctrl
  // from it and nothing else as held.
  virtual bool key_held(uint16_t key, const KeyContext& dispatched) const;

  // A hand-over to the shell begins at now_ms(); the frontend ends it later
  // by calling sink.back() from pump. Messages keep being dispatched meanwhile.
  virtual void hand_over_begins(HandOver /*kind*/) {}
  virtual void hand_over_ends() {}
};

// A chain of self-posted messages long enough, without a change on the
// panel, to be a program waiting for a key (a paused movie keeping its
// ticks alive). Needs the idle chain counted (counts_idle_chain).
bool is_idle_chain(const QueueState& state);

// The idle rule of every frontend: how long pump lets its clock run on
// (the window sleeps, the virtual clock jumps) before handing out the next
// message, so that a self-posted tick chain that changes nothing does not
// spin a core or a virtual hour of dispatches. 0 when other messages wait,
// the chain is doing visible work or a deadline is due; never past the
// next deadline.
uint64_t idle_pause_ms(const QueueState& state);

} // namespace vistrell::host
