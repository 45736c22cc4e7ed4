// The browser frontend: the program's blocking message loop runs as it is,
// and whenever it waits the frontend hands the page its turn (Asyncify):
// the page draws, plays tones and queues keys meanwhile, and wakes the wait
// early when input arrives. See docs/web.md.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "host/frontend/frontend.h"
#include "host/headless/headless_frontend.h"

namespace vistrell::host {

struct WebFrontendOptions {
  // Test mode: the headless frontend's virtual clock and scripted events
  // decide everything; the page only watches (and gets its turn).
  bool virtual_clock = false;
  HeadlessOptions headless;
};

class WebFrontend final : public Frontend {
public:
  explicit WebFrontend(WebFrontendOptions options);

  uint64_t now_ms() const override;
  void pump(const QueueState& state, InputSink& sink) override;
  void dispatched() override;
  bool counts_idle_chain() const override { return !headless_; }
  void tone(int16_t pitch, int16_t length) override;
  bool key_held(uint16_t key, const KeyContext& dispatched) const override;
  void hand_over_begins(HandOver kind) override;
  void hand_over_ends() override;

  // Shows the panel on the page now (also after the program has ended).
  void present(const uint8_t* screen);

private:
  // Delivers what the page has queued; true when anything was.
  bool deliver_page_input(InputSink& sink);
  // Presents when the screen changed or `force`, and gives the page its
  // turn for up to wait_ms (0: just a turn). A key wakes it early.
  void page_turn(const uint8_t* screen, double wait_ms);

  std::unique_ptr<HeadlessFrontend> headless_; // test mode only
  double start_ = 0;                           // page clock at the start
  double last_turn_ = 0;                       // page clock of the last turn
  bool in_hand_over_ = false;
  std::vector<uint8_t> shown_; // the panel as last presented
};

} // namespace vistrell::host
