#include "host/headless/headless_frontend.h"

#include <algorithm>
#include <atomic>

namespace vistrell::host {
namespace {

// Set by the signal handler, taken by pump.
std::atomic<bool> close_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void note_close_signal(int /*signal*/) { close_signalled.store(true); }

} // namespace

CloseOnSignals::CloseOnSignals() {
  close_signalled.store(false);
  struct sigaction action {};
  action.sa_handler = &note_close_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &saved_term_);
  sigaction(SIGHUP, &action, &saved_hup_);
}

CloseOnSignals::~CloseOnSignals() {
  sigaction(SIGTERM, &saved_term_, nullptr);
  sigaction(SIGHUP, &saved_hup_, nullptr);
}

HeadlessFrontend::HeadlessFrontend(HeadlessOptions options)
    : options_(std::move(options)), events_(std::move(options_.events)) {
  options_.events.clear();
  sort_events();
  backs_ = static_cast<std::size_t>(
      std::count_if(events_.begin(), events_.end(),
                    [](const InputEvent& e) { return e.kind == InputEvent::Back; }));
}

void HeadlessFrontend::sort_events() {
  std::stable_sort(events_.begin(), events_.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.t_ms < b.t_ms; });
}

void HeadlessFrontend::add_event(const InputEvent& event) {
  const auto at =
      std::upper_bound(events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(),
                       event.t_ms, [](uint64_t t, const InputEvent& e) { return t < e.t_ms; });
  events_.insert(at, event);
  if (event.kind == InputEvent::Back) ++backs_;
}

InputEvent HeadlessFrontend::take(std::size_t i) {
  // The events from next_ to i stay in order; event i moves to next_ and is
  // counted as gone. Only Back events kept for this millisecond lie between.
  const auto first = events_.begin() + static_cast<std::ptrdiff_t>(next_);
  const auto at = events_.begin() + static_cast<std::ptrdiff_t>(i);
  std::rotate(first, at, at + 1);
  if (events_[next_].kind == InputEvent::Back) --backs_;
  return events_[next_++];
}

void HeadlessFrontend::drop_taken() {
  if (next_ == 0 || next_ < events_.size() / 2) return;
  events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(next_));
  next_ = 0;
}

void HeadlessFrontend::set_until(std::optional<uint64_t> until_ms) {
  options_.until_ms = until_ms;
  until_sent_ = false;
}

void HeadlessFrontend::dispatched() { now_ += options_.quantum_ms; }

bool HeadlessFrontend::key_held(uint16_t key, const KeyContext& dispatched) const {
  return Frontend::key_held(key, dispatched);
}

void HeadlessFrontend::hand_over_begins(HandOver /*kind*/) {
  in_hand_over_ = true;
  // A BACK scripted before the hand-over began has nothing to end: those
  // of the events already due go to the front and count as taken.
  const auto first = events_.begin() + static_cast<std::ptrdiff_t>(next_);
  auto past = first;
  while (past != events_.end() && past->t_ms < now_)
    ++past;
  const auto rest = std::stable_partition(
      first, past, [](const InputEvent& e) { return e.kind == InputEvent::Back; });
  const auto stale = static_cast<std::size_t>(rest - first);
  next_ += stale;
  backs_ -= stale;
  const bool scripted = backs_ > 0;
  hand_over_end_.reset();
  if (!scripted) hand_over_end_ = now_ + options_.hand_over_ms;
}

void HeadlessFrontend::hand_over_ends() {
  in_hand_over_ = false;
  hand_over_end_.reset();
}

std::optional<uint64_t> HeadlessFrontend::next_wake() const {
  std::optional<uint64_t> next;
  auto consider = [&next](uint64_t t) { next = next ? std::min(*next, t) : t; };
  for (std::size_t i = next_; i < events_.size(); ++i) {
    const InputEvent& e = events_[i];
    // Outside a hand-over a BACK wakes nothing: it only waits for one.
    if (e.kind == InputEvent::Back && !in_hand_over_) continue;
    consider(e.t_ms);
    break; // sorted: the first one that counts is the earliest
  }
  if (options_.until_ms && !until_sent_) consider(*options_.until_ms);
  if (hand_over_end_) consider(*hand_over_end_);
  return next;
}

bool HeadlessFrontend::deliver_due(InputSink& sink) {
  bool delivered = false;
  if (options_.until_ms && !until_sent_ && now_ >= *options_.until_ms) {
    until_sent_ = true;
    sink.close(*options_.until_ms);
    delivered = true;
  }
  if (options_.limit_ms && !limit_sent_ && now_ >= *options_.limit_ms) {
    limit_sent_ = true;
    sink.close(*options_.limit_ms);
    delivered = true;
  }
  drop_taken();
  std::size_t i = next_;
  while (i < events_.size() && events_[i].t_ms <= now_) {
    if (events_[i].kind == InputEvent::Back && !in_hand_over_) {
      // Kept while a hand-over may still begin in this very millisecond.
      if (events_[i].t_ms == now_)
        ++i;
      else
        take(i++);
      continue;
    }
    const InputEvent e = take(i++);
    switch (e.kind) {
    case InputEvent::Key:
      sink.key(e.t_ms, e.key, e.shift, e.ctrl);
      break;
    case InputEvent::Close:
      sink.close(e.t_ms);
      break;
    case InputEvent::Back:
      hand_over_end_.reset();
      sink.back(e.t_ms);
      // The rest waits: what follows the return belongs to the window again.
      return true;
    }
    delivered = true;
  }
  if (in_hand_over_ && hand_over_end_ && now_ >= *hand_over_end_) {
    hand_over_end_.reset();
    sink.back(now_);
    delivered = true;
  }
  return delivered;
}

void HeadlessFrontend::close_then_end(bool& close_sent, InputSink& sink) const {
  if (!close_sent) {
    close_sent = true;
    sink.close(now_);
  } else {
    sink.end_loop();
  }
}

void HeadlessFrontend::pump(const QueueState& state, InputSink& sink) {
  if (close_signalled.exchange(false)) {
    // A signal is the user's close; another one while closing ends the loop.
    close_then_end(signal_close_sent_, sink);
    return;
  }
  if (deliver_due(sink) || !state.empty) return;
  // Nothing to hand out: the clock jumps to whatever comes next.
  std::optional<uint64_t> next = next_wake();
  if (state.next_deadline_ms)
    next = next ? std::min(*next, *state.next_deadline_ms) : *state.next_deadline_ms;
  // The limit is a cap, not something that happens: it does not keep an
  // idle machine waiting.
  if (next && options_.limit_ms && !limit_sent_) next = std::min(*next, *options_.limit_ms);
  if (!next) {
    // Nothing is left to happen: ask the program to close, and when even
    // that leaves nothing to wait for, end the loop.
    close_then_end(closed_when_idle_, sink);
    return;
  }
  if (*next > now_) now_ = *next;
  deliver_due(sink);
}

} // namespace vistrell::host
