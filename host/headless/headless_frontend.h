// The headless frontend: a virtual clock that never waits, and input from a
// list of timed events.
#pragma once
#include "host/host_only.h"

#include <csignal>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/frontend/frontend.h"
#include "host/frontend/input.h"

namespace vistrell::host {

struct HeadlessOptions {
  std::vector<InputEvent> events;   // any order; sorted by time on start
  std::optional<uint64_t> until_ms; // close is sent at that time
  uint64_t quantum_ms = 1;          // cost of one dispatched message
  uint64_t hand_over_ms = 1000;     // a hand-over without a scripted BACK
  // Close is sent when the clock reaches this, whatever else is scheduled,
  // so a movie that loops for ever still ends (nullopt: no limit).
  std::optional<uint64_t> limit_ms = 3'600'000;
};

// While one lives, SIGTERM and SIGHUP ask a headless run to close, as the
// window's close button does: the handler only sets a flag, which the
// headless frontend's pump turns into a close (and, asked again while the
// program is still closing, into the end of the loop). The handlers that
// were there before are put back when it is dropped.
class CloseOnSignals {
public:
  CloseOnSignals();
  ~CloseOnSignals();
  CloseOnSignals(const CloseOnSignals&) = delete;
  CloseOnSignals& operator=(const CloseOnSignals&) = delete;

private:
  struct sigaction saved_term_ {};
  struct sigaction saved_hup_ {};
};

class HeadlessFrontend final : public Frontend {
public:
  explicit HeadlessFrontend(HeadlessOptions options = {});

  // Adds an event (also while running; one in the past is due at once).
  void add_event(const InputEvent& event);
  void set_until(std::optional<uint64_t> until_ms);

  uint64_t now_ms() const override { return now_; }
  void pump(const QueueState& state, InputSink& sink) override;
  void dispatched() override;
  bool key_held(uint16_t key, const KeyContext& dispatched) const override;
  void hand_over_begins(HandOver kind) override;
  void hand_over_ends() override;

  // Events not yet delivered (Back events waiting for a hand-over included).
  std::size_t pending_events() const { return events_.size() - next_; }
  // True once the frontend sent close because nothing was left to happen.
  bool closed_when_idle() const { return closed_when_idle_; }

private:
  void sort_events();
  std::optional<uint64_t> next_wake() const;
  bool deliver_due(InputSink& sink);
  InputEvent take(std::size_t i);
  // Sends close the first time (noting it in close_sent), ends the loop after.
  void close_then_end(bool& close_sent, InputSink& sink) const;
  void drop_taken();

  HeadlessOptions options_;
  // Sorted by time, stable; those before next_ are delivered (or dropped)
  // and cleared away in bulk, so that each event costs constant time.
  std::vector<InputEvent> events_;
  std::size_t next_ = 0;
  std::size_t backs_ = 0; // Back events among the pending ones
  uint64_t now_ = 0;
  bool in_hand_over_ = false;
  std::optional<uint64_t> hand_over_end_; // when no scripted BACK ends it
  bool until_sent_ = false;
  bool limit_sent_ = false;
  bool closed_when_idle_ = false;
  bool signal_close_sent_ = false;
};

} // namespace vistrell::host
