/*
 * Answers each service call the program makes: gate recovers the Shell, serve compares the
 * argument bytes with the call word, finds the handler by service number and runs it between the
 * start and the finish of a trace record. Messages travel from the queue through get_message into
 * a byte record and come back through dispatch to deliver, which calls the window. The window's
 * code can make service calls of its own, so serve and deliver must tolerate being re-entered.
 * After a delivery, note_chain updates the counters that chains() hands to the queue on its next
 * request.
 */
#include "host/services/services.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "device/arith.h"
#include "device/geometry.h"
#include "device/messages.h"
#include "device/records.h"
#include "host/services/shell_calls.h"

namespace vistrell::host {

namespace {

constexpr uint16_t quit_message = 0x12;
constexpr uint16_t quit_exit_value = 0;
constexpr uint16_t instance = 0x0DA0;     // what service 97 answers
constexpr uint16_t first_handle = 0x0400; // service 128's first handle

int32_t answer_of(bool ok) { return ok ? 1 : 0; }

// The handler of a service that is recorded in the trace and answers 0.
int32_t recorded_only(Shell&, const ServiceArgs&) { return 0; }

// Services that change nothing but the screen (and answer what they read):
// a self-posted delivery that calls only these, and leaves the screen as
// it was, changes nothing at all (the still chain of docs/shell.md).
constexpr device_service pure_services[] = {
    SVC_get_message,
    SVC_dispatch_message,
    SVC_post_message,
    SVC_filter_message_142,
    SVC_filter_message_144,
    SVC_get_key_state,
    SVC_show_window,
    SVC_update_window,
    SVC_window_op_43,
    SVC_begin_paint,
    SVC_end_paint,
    SVC_get_dc,
    SVC_release_dc,
    SVC_dc_rect_66,
    SVC_text_out,
    SVC_create_bitmap,
    SVC_delete_bitmap,
    SVC_set_bitmap_bits,
    SVC_blit,
    SVC_load_library_bitmap,
    SVC_get_library_bitmap_info,
    SVC_get_instance,
    SVC_get_battery_state,
};

// The highest service number of the device's table.
constexpr uint16_t last_service = [] {
  // Takes the maximum over the whole table, so its entries need no order. The result sizes the
  // arrays in is_pure and handler_of.
  uint16_t last = 0;
  for (const device_service_entry& e : device_service_table)
    last = std::max(last, e.number);
  return last;
}();

// Whether the service is one of pure_services.
bool is_pure(uint16_t service) {
  static const auto pure = [] {
    std::array<bool, last_service + 1> index{};
    for (const device_service s : pure_services)
      index[s] = true;
    return index;
  }();
  // A number above last_service fails the size test and counts as not pure, so an unknown service
  // breaks a still chain.
  return service < pure.size() && pure[service];
}

} // namespace

// The frontend, the trace and the screen are held by reference or pointer and must outlive the
// shell. Members are built in the order the class declares them, which puts bitmaps_ before the
// library_ that receives it.
Shell::Shell(Frontend& frontend, Trace& trace, ShellEnvironment environment)
    : frontend_(frontend), trace_(trace), screen_(environment.screen),
      queue_(frontend, environment.close_grace_ms), contexts_(environment.screen, environment.text),
      library_(std::move(environment.open_file), bitmaps_),
      battery_(environment.battery, std::move(environment.power_supply_root)),
      program_stamp_(std::move(environment.program_stamp)),
      device_level_(environment.initial_device_level), keep_tones_(environment.keep_tones) {}

Shell::~Shell() = default;

// The context must be the Shell pointer itself: the cast from void* adjusts nothing, so a pointer
// to a base class would not do.
int32_t Shell::gate(void* context, uint32_t call_word, const shell_arg* args, int16_t count) {
  return static_cast<Shell*>(context)->serve(call_word, args, count);
}

uint64_t Shell::now_ms() const { return frontend_.now_ms(); }

int32_t Shell::serve(uint32_t call_word, const shell_arg* args, int16_t count) {
  const uint16_t service = call_word_service(call_word);
  const ServiceArgs a{args, count < 0 ? int16_t{0} : count};
  const bool matched = call_word_arg_bytes(call_word) == pushed_arg_bytes(a.args, a.count);
  if (!matched) ++mismatched_calls_;
  // Counted before the handler runs, and for a mismatched call too, so a delivery that made such a
  // call ends with effects_ above its starting value.
  if (!is_pure(service)) ++effects_;
  const Handler handler = matched ? handler_of(service) : nullptr;
  if (!trace_.recording()) return handler ? handler(*this, a) : 0;
  // The arguments are copied before the handler runs, because it may write into the memory they
  // point to. Beginning the record first also places this call ahead of the calls nested inside
  // it.
  const std::size_t record = trace_.begin(now_ms(), service, trace_values(a));
  const int32_t result = handler ? handler(*this, a) : 0;
  trace_.finish(record, result);
  return result;
}

// ---- the table -------------------------------------------------------------------------

std::span<const Shell::HandlerEntry> Shell::handler_table() {
  using A = const ServiceArgs&;
  // The order of entries is free, since handler_of indexes them by number. If a service were
  // listed twice, the later entry would answer it.
  static constexpr HandlerEntry table[] = {
      // The loop and messages.
      {SVC_dispatch_message, [](Shell& s, A a) { return s.dispatch(a.record<uint8_t>(0)); }},
      {SVC_get_message, [](Shell& s, A a) { return s.get_message(a.record<uint8_t>(0)); }},
      {SVC_post_message,
       [](Shell& s, A a) {
         // The live check comes first, so a post to a dead window answers 0 without touching the
         // queue.
         return answer_of(s.windows_.is_live(a.word(0)) &&
                          s.queue_.post(a.word(0), a.word(1), a.word(2), a.value(3)));
       }},
      {SVC_post_quit,
       [](Shell& s, A) {
         s.queue_.quit();
         return 0;
       }},
      {SVC_filter_message_142, recorded_only}, // the shell never takes a message
      {SVC_filter_message_144, recorded_only},
      {SVC_window_call_103,
       [](Shell& s, A) {
         s.run_hand_over(HandOver::window_call_103);
         return 1;
       }},
      {SVC_call_141,
       [](Shell& s, A) {
         s.run_hand_over(HandOver::call_141);
         return 1;
       }},
      {SVC_get_key_state,
       [](Shell& s, A a) { return answer_of(s.frontend_.key_held(a.word(0), s.dispatching_)); }},

      // Classes and the window.
      {SVC_register_class,
       [](Shell& s, A a) {
         return answer_of(s.windows_.register_class(a.record<const window_class_record>(0)));
       }},
      {SVC_unregister_class,
       [](Shell& s, A a) { return answer_of(s.windows_.unregister_class(a.text(0))); }},
      {SVC_create_window, [](Shell& s, A a) { return s.create_window(a.text(1)); }},
      {SVC_default_procedure,
       [](Shell& s, A a) {
         // Only a close message has an effect here. A window that handles close itself and does
         // not pass it on stays open.
         if (a.word(1) == MSG_CLOSE) s.destroy_window(a.word(0));
         return 0;
       }},
      {SVC_destroy_window,
       [](Shell& s, A a) {
         if (!s.windows_.is_live(a.word(0))) return 0;
         s.destroy_window(a.word(0));
         return 1;
       }},
      {SVC_show_window, [](Shell& s, A a) { return answer_of(s.windows_.is_live(a.word(0))); }},
      {SVC_update_window,
       [](Shell& s, A a) {
         // Paint is called at once, not queued, and bypasses deliver: the key context, the
         // dispatched count and the chains stay as they are.
         if (s.windows_.is_live(a.word(0))) s.windows_.call(a.word(0), MSG_PAINT, 0, 0);
         return 0;
       }},
      {SVC_window_op_43, recorded_only},
      {SVC_window_word_156, recorded_only},

      // Timers.
      {SVC_set_timer,
       [](Shell& s, A a) {
         if (!s.windows_.is_live(a.word(0))) return 0;
         return s.queue_.set_timer(a.word(0), a.word(1), a.word(2));
       }},
      {SVC_kill_timer, [](Shell& s, A a) { return s.queue_.kill_timer(a.word(0), a.word(1)); }},

      // Drawing contexts.
      {SVC_begin_paint,
       [](Shell& s, A a) { return s.begin_paint(a.word(0), a.record<uint8_t>(1)); }},
      {SVC_end_paint,
       [](Shell& s, A a) {
         // The context is read back from the first word of the record, where begin_paint wrote it.
         // A null record releases nothing.
         if (const auto* record = a.record<const uint8_t>(1))
           s.contexts_.release(read_le16(record));
         return 0;
       }},
      {SVC_get_dc,
       [](Shell& s, A a) -> int32_t {
         return s.windows_.is_live(a.word(0)) ? s.contexts_.open(a.word(0)) : 0;
       }},
      {SVC_release_dc,
       [](Shell& s, A a) {
         s.contexts_.release(a.word(1));
         return 0;
       }},
      {SVC_dc_word_72, &Shell::swap_attribute<&ContextAttributes::mode>},
      {SVC_dc_word_73, &Shell::swap_attribute<&ContextAttributes::brush>},
      {SVC_dc_word_74, &Shell::swap_attribute<&ContextAttributes::background>},
      {SVC_dc_words_75, &Shell::swap_attribute<&ContextAttributes::pen>},
      {SVC_dc_word_77, &Shell::swap_attribute<&ContextAttributes::text_colour>},
      {SVC_dc_rect_66,
       [](Shell& s, A a) {
         // Counted even if the call ends up drawing nothing. A needless step in the generation
         // only costs a screen comparison, while a missed one would hide a change.
         ++s.screen_draws_;
         s.contexts_.rect(a.word(0), a.record<const int16_t>(1));
         return 0;
       }},
      {SVC_text_out,
       [](Shell& s, A a) {
         ++s.screen_draws_;
         s.contexts_.text_out(a.word(0), a.sword(1), a.sword(2), a.text(3));
         return 0;
       }},

      // Bitmaps and the library.
      {SVC_create_bitmap,
       [](Shell& s, A a) -> int32_t {
         return s.windows_.is_live(a.word(0)) ? s.bitmaps_.create(a.word(1)) : 0;
       }},
      {SVC_delete_bitmap,
       [](Shell& s, A a) {
         s.bitmaps_.remove(a.word(0));
         return 0;
       }},
      {SVC_set_bitmap_bits,
       [](Shell& s, A a) {
         s.bitmaps_.set_bits(a.word(0), a.value(1));
         return 0;
       }},
      {SVC_blit,
       [](Shell& s, A a) {
         ++s.screen_draws_;
         const ContextAttributes* at = s.contexts_.attributes(a.word(0));
         // The handler reads positions 0 to 8, so it needs nine arguments. With fewer, the missing
         // ones would read as 0 and the blit would run on invented values.
         if (a.count >= 9 && at != nullptr)
           s.bitmaps_.blit(s.screen_, a.sword(1), a.sword(2), a.word(3), a.word(4), a.word(5),
                           a.sword(6), a.sword(7), static_cast<uint32_t>(a.value(8)),
                           grey_of_colour(at->brush));
         return 0;
       }},
      {SVC_load_library_bitmap, [](Shell& s, A a) { return s.library_.load_bits(a); }},
      {SVC_get_library_bitmap_info, [](Shell& s, A a) { return s.library_.info(a); }},

      // The device's words and records.
      {SVC_get_instance, [](Shell&, A) -> int32_t { return instance; }},
      {SVC_release_instance, recorded_only},
      {SVC_set_device_level,
       [](Shell& s, A a) -> int32_t { return std::exchange(s.device_level_, a.sword(0)); }},
      {SVC_attach_128,
       [](Shell& s, A) -> int32_t {
         // Handles run from 0x0400 to 0xFFFF and then start again at 0x0400, so 0 is never given.
         // They repeat after 64512 calls.
         const uint16_t h = s.next_handle_;
         s.next_handle_ = static_cast<uint16_t>(h == 0xFFFF ? first_handle : h + 1);
         return h;
       }},
      {SVC_detach_129, recorded_only},
      {SVC_record_130, recorded_only},
      {SVC_call_132, recorded_only},
      {SVC_call_133, recorded_only},
      {SVC_switch_178,
       [](Shell& s, A a) {
         s.switch_178_ = a.word(0);
         return 0;
       }},
      {SVC_tone,
       [](Shell& s, A a) {
         // The kept list is separate from the playing: the frontend gets the tone either way.
         if (s.keep_tones_) s.tones_.push_back(ToneRecord{s.now_ms(), a.sword(0), a.sword(1)});
         s.frontend_.tone(a.sword(0), a.sword(1));
         return 0;
       }},
      {SVC_get_battery_state, [](Shell& s, A) { return s.battery_state(); }},
  };
  return table;
}

// The field is a template argument, so each attribute yields a plain function that fits the
// handler table without captured state.
template <uint16_t ContextAttributes::*Field>
int32_t Shell::swap_attribute(Shell& s, const ServiceArgs& a) {
  return s.contexts_.swap(a.word(0), Field, a.word(1));
}

Shell::Handler Shell::handler_of(uint16_t service) {
  // Built on the first lookup. Slots without an entry stay null, which serve answers with 0. The
  // write by e.service is unchecked, so a service in the handler table must not be numbered above
  // last_service.
  static const std::array<Handler, last_service + 1> by_number = [] {
    std::array<Handler, last_service + 1> index{};
    for (const HandlerEntry& e : handler_table())
      index[e.service] = e.answer;
    return index;
  }();
  return service < by_number.size() ? by_number[service] : nullptr;
}

std::vector<uint16_t> Shell::handled_services() {
  std::vector<uint16_t> out;
  for (const HandlerEntry& e : handler_table())
    out.push_back(e.service);
  return out;
}

// ---- time hooks ------------------------------------------------------------------------

uint64_t Shell::at_time(uint64_t t_ms, std::function<void()> fn) {
  return queue_.at_time(t_ms, std::move(fn));
}

void Shell::cancel_at_time(uint64_t id) { queue_.cancel_at_time(id); }

void Shell::close_at(uint64_t t_ms) {
  // The clock is read when the hook runs, so the close message carries the actual time, not the
  // planned one. If no window exists by then, close ends the run instead.
  queue_.at_time(t_ms, [this] { close(now_ms()); });
}

void Shell::request_loop_end() { queue_.request_end(); }

// ---- the loop --------------------------------------------------------------------------

int32_t Shell::get_message(uint8_t* record) {
  Message m{};
  // The shell passes itself as the input sink, so key and close can push messages while the queue
  // is working. Inside a hand-over the flag is false, as in run_hand_over.
  const bool got = queue_.next(m, !queue_.in_hand_over(), *this, chains(), screen_);
  if (!got) {
    m = Message{now_ms(), 0, quit_message, quit_exit_value, 0, false, false, false};
    // Forgetting the last message keeps a later dispatch of an old record from picking up its
    // flags.
    handed_out_.reset();
  } else {
    handed_out_ = m;
  }
  if (record != nullptr) {
    // The fields are 16-bit words, with the low word first for long values: an lparam of
    // 0x00120034 puts 0x0034 at offset 6 and 0x0012 at offset 8. The time keeps its low 32 bits
    // and so wraps after about 49.7 days.
    std::memset(record, 0, MESSAGE_RECORD_BYTES);
    write_le16(record + 0, m.window);
    write_le16(record + 2, m.message);
    write_le16(record + 4, m.wparam);
    const auto lp = static_cast<uint32_t>(m.lparam);
    write_le16(record + 6, low16u(lp));
    write_le16(record + 8, low16u(lp >> 16));
    const auto t = static_cast<uint32_t>(m.t_ms & 0xFFFFFFFFu);
    write_le16(record + 10, low16u(t));
    write_le16(record + 12, low16u(t >> 16));
  }
  return got ? 1 : 0;
}

int32_t Shell::dispatch(const uint8_t* record) {
  if (record == nullptr) return 0;
  Message m{};
  m.window = read_le16(record + 0);
  m.message = read_le16(record + 2);
  m.wparam = read_le16(record + 4);
  m.lparam = static_cast<int32_t>(read_le32(record + 6));
  m.t_ms = read_le32(record + 10);
  // The record has no room for the self-posted, shift and ctrl flags, so they come from the
  // message last handed out if window, message and wparam agree. A record the program built itself
  // otherwise gets all three as false.
  if (handed_out_ && handed_out_->window == m.window && handed_out_->message == m.message &&
      handed_out_->wparam == m.wparam) {
    m.self_posted = handed_out_->self_posted;
    m.shift = handed_out_->shift;
    m.ctrl = handed_out_->ctrl;
  }
  return deliver(m);
}

int32_t Shell::deliver(const Message& m) {
  if (!windows_.is_live(m.window)) return 0;
  const bool counting = frontend_.counts_idle_chain() || frontend_.counts_still_chain();
  // The stamp calls out to the program's side, so it is taken only when a chain is being counted.
  const ProgramStamp before = counting ? stamp() : ProgramStamp{};
  const uint64_t effects_before = effects_;
  const std::size_t queued_before = queue_.size();
  // The window may dispatch another message before it returns. Restoring the saved context lets
  // the outer handler's later key state calls see its own key again.
  const KeyContext saved = dispatching_;
  dispatching_ = KeyContext{m.message == MSG_KEY_DOWN, m.wparam, m.shift, m.ctrl};
  const int32_t result = windows_.call(m.window, m.message, m.wparam, m.lparam);
  dispatching_ = saved;
  ++dispatched_;
  frontend_.dispatched();
  if (counting) note_chain(m.self_posted, before, effects_before, queued_before);
  return result;
}

ChainCounts Shell::chains() const {
  const bool counting = frontend_.counts_idle_chain() || frontend_.counts_still_chain();
  return ChainCounts{idle_chain_, still_chain_, counting ? screen_generation() : 0};
}

void Shell::note_chain(bool self_posted, const ProgramStamp& before, uint64_t effects_before,
                       std::size_t queued_before) {
  // Without a screen there is nothing to compare, and both chains stay at 0.
  if (screen_ == nullptr) return;
  if (frontend_.counts_idle_chain()) {
    // A screen shown a moment ago is nothing new: a chain that keeps
    // rewriting the same few screens is as idle as one that changes
    // nothing. A screen nobody took to write since it was last looked at
    // is one of those it has shown, and costs no comparison.
    const uint64_t generation = screen_generation();
    const bool seen =
        generation == idle_generation_ || recent_screens_.seen_or_keep(screen_, SCREEN_BYTES);
    idle_generation_ = generation;
    // One delivery that was not self-posted, or one new screen, starts the count over: three idle
    // deliveries give 1, 2, 3, and a key then gives 0.
    idle_chain_ = self_posted && seen ? idle_chain_ + 1 : 0;
  }
  if (frontend_.counts_still_chain()) {
    // Still: only reading and drawing services, no file touched, the far
    // memory held as before, one message posted for the one taken, and
    // the screen's bytes as they were.
    const ProgramStamp after = stamp();
    // The delivered message has already left the queue, so a single repost takes its size from,
    // say, 0 to 1. Without a program stamp this is never true.
    const bool quiet = self_posted && program_stamp_ && effects_ == effects_before &&
                       after.file_calls == before.file_calls &&
                       after.far_bytes == before.far_bytes && queue_.size() == queued_before + 1;
    // Called on its own line, not inside the condition below, so that the kept copy follows the
    // screen even after a delivery that was not quiet.
    const bool same_screen = screen_as_kept();
    still_chain_ = quiet && same_screen ? still_chain_ + 1 : 0;
  }
}

bool Shell::screen_as_kept() {
  const uint64_t generation = screen_generation();
  if (generation == still_generation_) return true;
  still_generation_ = generation;
  // On the first call the kept copy is empty, so the size test fails before memcmp and the screen
  // is stored as the new reference.
  const bool same = still_screen_.size() == SCREEN_BYTES &&
                    std::memcmp(still_screen_.data(), screen_, SCREEN_BYTES) == 0;
  if (!same) still_screen_.assign(screen_, screen_ + SCREEN_BYTES);
  return same;
}

void Shell::run_hand_over(HandOver kind) {
  queue_.begin_hand_over();
  frontend_.hand_over_begins(kind);
  // The shell has the machine; the window still gets its messages.
  while (!queue_.back_arrived() && windows_.window() != 0) {
    Message m{};
    if (!queue_.next(m, false, *this, chains(), screen_)) break;
    deliver(m);
  }
  queue_.end_hand_over();
  frontend_.hand_over_ends();
}

// ---- input from the frontend -----------------------------------------------------------

void Shell::key(uint64_t t_ms, uint16_t code, bool shift, bool ctrl) {
  // A key needs a window to go to, so it is dropped when there is none.
  if (windows_.window() == 0) return;
  queue_.push(Message{t_ms, windows_.window(), MSG_KEY_DOWN, code, 0, false, shift, ctrl});
}

void Shell::close(uint64_t t_ms) {
  if (windows_.window() == 0) {
    queue_.quit(); // nothing to close: the run is over
    return;
  }
  queue_.push(Message{t_ms, windows_.window(), MSG_CLOSE, 0, 0, false, false, false});
  // Reported only when a window was there to receive the close, since the other path has already
  // quit.
  queue_.close_sent();
}

void Shell::back(uint64_t /*t_ms*/) { queue_.back(); }

void Shell::end_loop() { queue_.quit(); }

// ---- the window ------------------------------------------------------------------------

int32_t Shell::create_window(std::string_view class_name) {
  const uint16_t w = windows_.open(class_name);
  if (w == 0) return 0;
  queue_.window_created();
  // Create goes to the class callback before the window value is returned.
  if (windows_.call(w, MSG_CREATE, 0, 0) == -1) {
    destroy_window(w);
    return 0;
  }
  // The callback may have destroyed the window while handling create. The program then gets 0, not
  // a dead window's value.
  return windows_.window() == w ? w : 0;
}

void Shell::destroy_window(uint16_t window) {
  // A window that is not open stops here, so repeated calls are harmless. Otherwise its queued
  // messages and open contexts go with it.
  if (!windows_.close(window)) return;
  queue_.drop_window(window);
  contexts_.drop_window(window);
}

int32_t Shell::begin_paint(uint16_t window, uint8_t* record) {
  // For a dead window the record is still filled in, with context 0.
  const uint16_t context = windows_.is_live(window) ? contexts_.open(window) : 0;
  if (record != nullptr) {
    std::memset(record, 0, PAINT_RECORD_BYTES);
    write_le16(record + 0, context);
    write_le16(record + 4, 0);
    write_le16(record + 6, 0);
    // The rectangle covers the full screen and names its last column and row, hence the minus one.
    write_le16(record + 8, SCREEN_WIDTH - 1);
    write_le16(record + 10, SCREEN_ROWS - 1);
  }
  return context;
}

} // namespace vistrell::host
