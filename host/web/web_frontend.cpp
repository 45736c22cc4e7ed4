/*
 * Keeps a blocking message loop alive in a browser page by suspending it in `page_wait` while the
 * page runs. `pump` is the centre: it passes queued page input to the sink, decides how long to
 * wait, and calls `page_turn` to show the panel and wait. With a virtual clock, a
 * `HeadlessFrontend` supplies time and events instead, and `headless_` being set selects that mode
 * throughout.
 */
#include "host/web/web_frontend.h"

#include <algorithm>
#include <cstring>
#include <emscripten.h>

#include "host/frontend/input.h"

// The page's side (web/vistrell.js, Module.page). Every call is short but
// page_wait, which gives the page its turn until the time is over or the
// page wakes it (a key, a close).
EM_JS(void, page_wait, (double ms),
      { Asyncify.handleSleep(function(wake) { Module.page.wait(ms, wake); }); });
// `out` is a byte address but `HEAP32` counts 32-bit words, hence the shift: 4096 becomes 1024.
// `capacity` counts inputs of three words, not words.
EM_JS(int, page_take_input, (int* out, int capacity),
      { return Module.page.takeInput(HEAP32, out >> 2, capacity); });
EM_JS(void, page_present, (const uint8_t* screen), { Module.page.present(HEAPU8, screen); });
EM_JS(void, page_tone, (int pitch, int length), { Module.page.tone(pitch, length); });
EM_JS(int, page_key_held, (int code), { return Module.page.keyHeld(code) ? 1 : 0; });
EM_JS(void, page_hand_over, (int on), { Module.page.handOver(on != 0); });

namespace vistrell::host {
namespace {

constexpr std::size_t panel_bytes = 256 * 240;
constexpr double frame_ms = 16;

// What page_take_input writes: three words an input.
enum PageInput { page_key = 1, page_close = 2, page_back = 3, page_stop = 4 };
constexpr int shift_bit = 1, ctrl_bit = 2;

} // namespace

WebFrontend::WebFrontend(WebFrontendOptions options) : start_(emscripten_get_now()) {
  if (options.virtual_clock)
    headless_ = std::make_unique<HeadlessFrontend>(std::move(options.headless));
  last_turn_ = start_;
}

uint64_t WebFrontend::now_ms() const {
  if (headless_) return headless_->now_ms();
  // A negative `double` has no defined conversion to an unsigned type, so the difference is held
  // at 0 first.
  return static_cast<uint64_t>(std::max(0.0, emscripten_get_now() - start_));
}

void WebFrontend::dispatched() {
  if (headless_) headless_->dispatched();
}

void WebFrontend::tone(int16_t pitch, int16_t length) { page_tone(pitch, length); }

bool WebFrontend::key_held(uint16_t key, const KeyContext& dispatched) const {
  if (Frontend::key_held(key, dispatched)) return true;
  // The page's keyboard is left out in test mode, so real keys cannot change a scripted run.
  return !headless_ && page_key_held(key) != 0;
}

void WebFrontend::hand_over_begins(HandOver kind) {
  in_hand_over_ = true;
  if (headless_) {
    headless_->hand_over_begins(kind);
    return;
  }
  page_hand_over(1);
}

void WebFrontend::hand_over_ends() {
  in_hand_over_ = false;
  if (headless_) {
    headless_->hand_over_ends();
    return;
  }
  page_hand_over(0);
}

void WebFrontend::present(const uint8_t* screen) {
  if (screen == nullptr) return;
  // `shown_` starts empty, so the size test lets the first panel through and keeps `memcmp` from
  // reading an empty vector.
  if (shown_.size() == panel_bytes && std::memcmp(shown_.data(), screen, panel_bytes) == 0) return;
  shown_.assign(screen, screen + panel_bytes);
  page_present(screen);
}

void WebFrontend::page_turn(const uint8_t* screen, double wait_ms) {
  present(screen);
  page_wait(std::max(0.0, wait_ms));
  // Taken after the wait, so the next frame's interval counts from the moment the program resumes.
  last_turn_ = emscripten_get_now();
}

bool WebFrontend::deliver_page_input(InputSink& sink) {
  int words[3 * 32];
  const int n = page_take_input(words, 32);
  bool delivered = false;
  for (int i = 0; i < n; ++i) {
    const int* w = words + 3 * i;
    const uint64_t t = now_ms();
    switch (w[0]) {
    case page_key:
      // A key ignored in test mode still counts as delivered, and so does a `page_back` outside a
      // hand-over.
      if (!headless_)
        sink.key(t, static_cast<uint16_t>(w[1]), (w[2] & shift_bit) != 0, (w[2] & ctrl_bit) != 0);
      break;
    case page_close:
      sink.close(t);
      break;
    case page_back:
      if (in_hand_over_ && !headless_) sink.back(t);
      break;
    case page_stop:
      sink.end_loop();
      break;
    default:
      // Skips the mark below, so an unknown kind does not end a wait in `pump`.
      continue;
    }
    delivered = true;
  }
  return delivered;
}

void WebFrontend::pump(const QueueState& state, InputSink& sink) {
  if (headless_) {
    // The virtual clock decides; the page gets a turn about once a frame of
    // real time, which costs the program nothing on its clock.
    if (emscripten_get_now() - last_turn_ >= frame_ms) page_turn(state.screen, 0);
    deliver_page_input(sink);
    headless_->pump(state, sink);
    return;
  }
  // Input that is already queued goes to the program at once, without a wait.
  if (deliver_page_input(sink)) return;
  if (!state.empty) {
    // Busy: a turn once a frame, and a paused movie's idle chain slowed.
    const uint64_t pause = idle_pause_ms(state);
    // A pause is always waited out; otherwise turns come at least 16 ms apart, so a busy program
    // is not suspended on each call.
    if (pause > 0 || emscripten_get_now() - last_turn_ >= frame_ms) {
      page_turn(state.screen, static_cast<double>(pause));
      deliver_page_input(sink);
    }
    return;
  }
  // With an empty queue, only input or the deadline ends the loop. Without a deadline it waits in
  // steps of up to 1000 ms.
  for (;;) {
    const uint64_t now = now_ms();
    // Also guards the unsigned subtraction below: past this test the deadline is later than `now`,
    // for example 1040 - 1000 = 40 ms.
    if (state.next_deadline_ms && now >= *state.next_deadline_ms) return;
    double wait = 1000;
    if (state.next_deadline_ms) wait = static_cast<double>(*state.next_deadline_ms - now);
    page_turn(state.screen, wait);
    if (deliver_page_input(sink)) return;
  }
}

} // namespace vistrell::host
