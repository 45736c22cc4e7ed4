#include "host/services/services.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "device/arith.h"
#include "host/services/power_supply.h"
#include "host/frontend/input.h"
#include "host/text/font.h"
#include "host/library/bitmap_library.h"
#include "device/platform.h"

namespace vistrell::host {

namespace {

constexpr uint16_t quit_message = 0x12;
constexpr std::size_t queue_limit = 10000;       // posts fail beyond this
constexpr std::size_t object_limit = 256;        // contexts, bitmaps, loaded bits
constexpr uint32_t library_size_limit = 0x10000; // the program's buffers stay below 64 KiB
constexpr std::size_t name_limit = 256;          // class names and library texts
constexpr uint64_t battery_reread_ms = 1000;


// Argument access that never reads past what the caller passed.
struct Args {
  const shell_arg* a;
  int16_t n;
  bool has(int i) const { return a != nullptr && i >= 0 && i < n; }
  int32_t value(int i) const { return has(i) ? a[i].value : 0; }
  uint16_t word(int i) const { return low16u(value(i)); }
  int16_t sword(int i) const { return low16s(value(i)); }
  void* ptr(int i) const { return has(i) ? a[i].ptr : nullptr; }
  std::string_view text(int i) const {
    if (!has(i) || a[i].ptr == nullptr) return {};
    const char* p = static_cast<const char*>(a[i].ptr);
    if (a[i].value >= 0) return std::string_view(p, static_cast<std::size_t>(a[i].value));
    return std::string_view(p, strnlen(p, name_limit));
  }
};

std::vector<TraceValue> trace_args(const shell_arg* args, int16_t count) {
  std::vector<TraceValue> out;
  const Args a{args, count};
  for (int i = 0; i < count && args != nullptr; ++i) {
    switch (args[i].kind) {
    case SHELL_ARG_WORD:
    case SHELL_ARG_LONG:
      out.emplace_back(int64_t{args[i].value});
      break;
    case SHELL_ARG_TEXT:
      if (args[i].ptr == nullptr)
        out.emplace_back(TraceNull{});
      else
        out.emplace_back(cp932_text_to_utf8(a.text(i)));
      break;
    default:
      out.emplace_back(TraceNull{});
      break;
    }
  }
  return out;
}

int32_t trivial_result(bool ok) { return ok ? 1 : 0; }

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

} // namespace

// The library file last read, kept while the file stays the same.
struct Shell::CachedLibrary {
  std::filesystem::path path;
  std::filesystem::file_time_type stamp;
  std::uintmax_t size = 0;
  std::optional<Library> library;
};

Shell::Shell(Frontend& frontend, Trace& trace, ShellEnvironment environment)
    : frontend_(frontend), trace_(trace), env_(std::move(environment)),
      device_level_(env_.initial_device_level) {}

Shell::~Shell() = default;

int32_t Shell::gate(void* context, uint32_t call_word, const shell_arg* args, int16_t count) {
  return static_cast<Shell*>(context)->serve(call_word, args, count);
}

uint64_t Shell::now_ms() const { return frontend_.now_ms(); }

int32_t Shell::serve(uint32_t call_word, const shell_arg* args, int16_t count) {
  const auto service = static_cast<uint16_t>(call_word & 0xFFFFu);
  if (count < 0) count = 0;
  if (!trace_.recording()) return answer(service, args, count);
  const std::size_t handle = trace_.begin(now_ms(), service, trace_args(args, count));
  const int32_t result = answer(service, args, count);
  trace_.finish(handle, result);
  return result;
}

int32_t Shell::answer(uint16_t service, const shell_arg* args, int16_t count) {
  const Args a{args, count};
  switch (service) {
  case SVC_dispatch_message:
    return dispatch(static_cast<const uint8_t*>(a.ptr(0)));
  case SVC_get_message:
    return get_message(static_cast<uint8_t*>(a.ptr(0)));
  case SVC_post_message:
    return post(a.word(0), a.word(1), a.word(2), a.value(3));
  case SVC_post_quit:
    quit_ = true;
    exit_value_ = 0;
    return 0;
  case SVC_create_window:
    return create_window(a.text(1));
  case SVC_default_procedure:
    if (a.word(1) == MSG_CLOSE) destroy_window(a.word(0));
    return 0;
  case SVC_destroy_window:
    if (a.word(0) == 0 || a.word(0) != window_) return 0;
    destroy_window(a.word(0));
    return 1;
  case SVC_register_class:
    return register_class(static_cast<const window_class_record*>(a.ptr(0)));
  case SVC_unregister_class:
    return unregister_class(a.text(0));
  case SVC_show_window:
    return trivial_result(a.word(0) != 0 && a.word(0) == window_);
  case SVC_kill_timer:
    return kill_timer(a.word(0), a.word(1));
  case SVC_update_window:
    paint_window(a.word(0));
    return 0;
  case SVC_set_timer:
    return set_timer(a.word(0), a.word(1), a.word(2));
  case SVC_begin_paint: {
    const int32_t c = get_dc(a.word(0));
    if (auto* record = static_cast<uint8_t*>(a.ptr(1))) {
      std::memset(record, 0, PAINT_RECORD_BYTES);
      write_le16(record + 0, low16u(c));
      write_le16(record + 4, 0);
      write_le16(record + 6, 0);
      write_le16(record + 8, 639);
      write_le16(record + 10, 239);
    }
    return c;
  }
  case SVC_end_paint:
    if (const auto* record = static_cast<const uint8_t*>(a.ptr(1))) release_dc(read_le16(record));
    return 0;
  case SVC_window_op_43:
    return 0;
  case SVC_dc_rect_66:
    rect(a.word(0), static_cast<const int16_t*>(a.ptr(1)));
    return 0;
  case SVC_create_bitmap:
    return a.word(0) == window_ && window_ != 0 ? create_bitmap(a.word(1)) : 0;
  case SVC_delete_bitmap:
    delete_bitmap(a.word(0));
    return 0;
  case SVC_get_dc:
    return get_dc(a.word(0));
  case SVC_release_dc:
    release_dc(a.word(1));
    return 0;
  case SVC_set_bitmap_bits:
    set_bitmap_bits(a.word(0), a.value(1));
    return 0;
  case SVC_dc_word_72:
    return swap_attribute(a.word(0), &ContextAttributes::mode, a.word(1));
  case SVC_dc_word_73:
    return swap_attribute(a.word(0), &ContextAttributes::brush, a.word(1));
  case SVC_dc_word_74:
    return swap_attribute(a.word(0), &ContextAttributes::background, a.word(1));
  case SVC_dc_words_75:
    return swap_attribute(a.word(0), &ContextAttributes::pen, a.word(1));
  case SVC_dc_word_77:
    return swap_attribute(a.word(0), &ContextAttributes::text_colour, a.word(1));
  case SVC_blit:
    blit_bitmap(args != nullptr && count >= 9 ? args : nullptr);
    return 0;
  case SVC_load_library_bitmap:
    return load_library_bits(count >= 3 ? args : nullptr);
  case SVC_text_out:
    text_out(a.word(0), a.sword(1), a.sword(2), a.text(3));
    return 0;
  case SVC_get_instance:
    return instance_;
  case SVC_release_instance:
    return 0;
  case SVC_window_call_103:
    run_hand_over(HandOver::window_call_103);
    return 1;
  case SVC_set_device_level: {
    const int16_t previous = device_level_;
    device_level_ = a.sword(0);
    return previous;
  }
  case SVC_get_library_bitmap_info:
    return library_info(count >= 6 ? args : nullptr);
  case SVC_attach_128: {
    const uint16_t h = next_handle_;
    next_handle_ = static_cast<uint16_t>(next_handle_ == 0xFFFF ? 0x0400 : next_handle_ + 1);
    return h;
  }
  case SVC_detach_129:
  case SVC_record_130:
    return 0;
  case SVC_call_141:
    run_hand_over(HandOver::call_141);
    return 1;
  case SVC_filter_message_142:
  case SVC_filter_message_144:
    return 0;
  case SVC_get_key_state:
    return trivial_result(frontend_.key_held(a.word(0), dispatching_));
  case SVC_window_word_156:
    return 0;
  case SVC_tone:
    tones_.push_back(ToneRecord{now_ms(), a.sword(0), a.sword(1)});
    frontend_.tone(a.sword(0), a.sword(1));
    return 0;
  case SVC_get_battery_state:
    return battery_state();
  case SVC_switch_178:
    switch_178_ = a.word(0);
    return 0;
  default:
    return 0; // 132, 133 and anything unknown: recorded only
  }
}

// ---- time hooks --------------------------------------------------------------

uint64_t Shell::at_time(uint64_t t_ms, std::function<void()> fn) {
  const uint64_t id = ++seq_;
  const auto at = std::upper_bound(hooks_.begin(), hooks_.end(), t_ms,
                                   [](uint64_t t, const Hook& h) { return t < h.t_ms; });
  hooks_.insert(at, Hook{t_ms, id, std::move(fn)});
  return id;
}

void Shell::cancel_at_time(uint64_t id) {
  std::erase_if(hooks_, [id](const Hook& h) { return h.seq == id; });
}

void Shell::close_at(uint64_t t_ms) {
  at_time(t_ms, [this] { close(now_ms()); });
}

void Shell::request_loop_end() { end_requested_ = true; }

void Shell::run_due_hooks() {
  while (!hooks_.empty() && hooks_.front().t_ms <= now_ms()) {
    Hook h = std::move(hooks_.front());
    hooks_.erase(hooks_.begin());
    h.fn();
  }
}

// ---- the queue -----------------------------------------------------------------

void Shell::enqueue(Queued q) {
  q.seq = ++seq_;
  const auto at = std::upper_bound(queue_.begin(), queue_.end(), q.t_ms,
                                   [](uint64_t t, const Queued& e) { return t < e.t_ms; });
  queue_.insert(at, q);
}

void Shell::queue_due_timers() {
  const uint64_t now = now_ms();
  for (Timer& timer : timers_) {
    if (timer.due_ms > now) continue;
    if (!timer.queued) {
      enqueue(
          Queued{timer.due_ms, 0, timer.window, MSG_TIMER, timer.id, 0, false, false, false});
      timer.queued = true;
    }
    // One message waits at most; a late clock does not pile them up.
    timer.due_ms += timer.interval_ms;
    if (timer.due_ms <= now) timer.due_ms = now + timer.interval_ms;
  }
}

QueueState Shell::queue_state() const {
  QueueState s;
  s.now_ms = now_ms();
  s.empty = queue_.empty();
  s.only_self_posted =
      !queue_.empty() &&
      std::all_of(queue_.begin(), queue_.end(), [](const Queued& q) { return q.self_posted; });
  s.idle_chain = idle_chain_;
  auto consider = [&s](uint64_t t) {
    s.next_deadline_ms = s.next_deadline_ms ? std::min(*s.next_deadline_ms, t) : t;
  };
  for (const Timer& t : timers_)
    consider(t.due_ms);
  if (!hooks_.empty()) consider(hooks_.front().t_ms);
  if (close_sent_ms_) consider(*close_sent_ms_ + env_.close_grace_ms);
  s.in_hand_over = hand_over_depth_ > 0;
  s.screen = env_.screen;
  return s;
}

bool Shell::next_message(Queued& out, bool outermost) {
  for (;;) {
    if (quit_) return false;
    if (end_requested_) {
      if (outermost) end_requested_ = false;
      return false;
    }
    if (hand_over_depth_ > 0 && back_arrived_ && !outermost) return false;
    run_due_hooks();
    queue_due_timers();
    if (close_sent_ms_ && now_ms() >= *close_sent_ms_ + env_.close_grace_ms) {
      quit_ = true; // the program did not end after close: the shell ends it
      continue;
    }
    frontend_.pump(queue_state(), *this);
    if (quit_ || end_requested_) continue;
    if (hand_over_depth_ > 0 && back_arrived_ && !outermost) return false;
    run_due_hooks();
    queue_due_timers();
    if (quit_ || end_requested_) continue;
    if (!queue_.empty()) {
      out = queue_.front();
      queue_.pop_front();
      if (out.message == MSG_TIMER && !out.self_posted)
        for (Timer& t : timers_)
          if (t.window == out.window && t.id == out.wparam) t.queued = false;
      return true;
    }
  }
}

int32_t Shell::get_message(uint8_t* record) {
  Queued q{};
  const bool got = next_message(q, hand_over_depth_ == 0);
  if (!got) {
    q = Queued{now_ms(), 0, 0, quit_message, exit_value_, 0, false, false, false};
    handed_out_.reset();
  } else {
    handed_out_ = q;
  }
  if (record != nullptr) {
    std::memset(record, 0, MESSAGE_RECORD_BYTES);
    write_le16(record + 0, q.window);
    write_le16(record + 2, q.message);
    write_le16(record + 4, q.wparam);
    const auto lp = static_cast<uint32_t>(q.lparam);
    write_le16(record + 6, low16u(lp));
    write_le16(record + 8, low16u(lp >> 16));
    const auto t = static_cast<uint32_t>(q.t_ms & 0xFFFFFFFFu);
    write_le16(record + 10, low16u(t));
    write_le16(record + 12, low16u(t >> 16));
  }
  return got ? 1 : 0;
}

int32_t Shell::dispatch(const uint8_t* record) {
  if (record == nullptr) return 0;
  Queued q{};
  q.window = read_le16(record + 0);
  q.message = read_le16(record + 2);
  q.wparam = read_le16(record + 4);
  q.lparam = static_cast<int32_t>(read_le32(record + 6));
  q.t_ms = read_le32(record + 10);
  if (handed_out_ && handed_out_->window == q.window && handed_out_->message == q.message &&
      handed_out_->wparam == q.wparam) {
    q.self_posted = handed_out_->self_posted;
    q.shift = handed_out_->shift;
    q.ctrl = handed_out_->ctrl;
  }
  return deliver(q);
}

int32_t Shell::deliver(const Queued& q) {
  if (q.window == 0 || q.window != window_) return 0;
  const KeyContext saved = dispatching_;
  dispatching_ = KeyContext{q.message == MSG_KEY_DOWN, q.wparam, q.shift, q.ctrl};
  const int32_t result = call_window(q.window, q.message, q.wparam, q.lparam);
  dispatching_ = saved;
  ++dispatched_;
  frontend_.dispatched();
  note_chain(q.self_posted);
  return result;
}

void Shell::note_chain(bool self_posted) {
  if (!frontend_.counts_idle_chain() || env_.screen == nullptr) return;
  // A screen shown a moment ago is nothing new: a chain that keeps
  // rewriting the same few screens is as idle as one that changes nothing.
  const bool seen = recent_screens_.seen_or_keep(env_.screen, SCREEN_BYTES);
  idle_chain_ = self_posted && seen ? idle_chain_ + 1 : 0;
}

int32_t Shell::call_window(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam) {
  if (callback_ == nullptr || window == 0 || window != window_) return 0;
  return callback_(window, message, wparam, lparam, 0, 0);
}

int32_t Shell::post(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam) {
  if (window == 0 || window != window_ || queue_.size() >= queue_limit) return 0;
  enqueue(Queued{now_ms(), 0, window, message, wparam, lparam, true, false, false});
  return 1;
}

// ---- input from the frontend -------------------------------------------------------

void Shell::key(uint64_t t_ms, uint16_t code, bool shift, bool ctrl) {
  if (window_ == 0) return;
  enqueue(Queued{t_ms, 0, window_, MSG_KEY_DOWN, code, 0, false, shift, ctrl});
}

void Shell::close(uint64_t t_ms) {
  if (window_ == 0) {
    quit_ = true; // nothing to close: the run is over
    return;
  }
  enqueue(Queued{t_ms, 0, window_, MSG_CLOSE, 0, 0, false, false, false});
  if (!close_sent_ms_) close_sent_ms_ = now_ms();
}

void Shell::back(uint64_t /*t_ms*/) {
  if (hand_over_depth_ > 0) back_arrived_ = true;
}

void Shell::end_loop() { quit_ = true; }

void Shell::run_hand_over(HandOver kind) {
  ++hand_over_depth_;
  back_arrived_ = false;
  frontend_.hand_over_begins(kind);
  // The shell has the machine; the window still gets its messages.
  while (!back_arrived_ && window_ != 0) {
    Queued q{};
    if (!next_message(q, false)) break;
    deliver(q);
  }
  back_arrived_ = false;
  --hand_over_depth_;
  frontend_.hand_over_ends();
}

// ---- classes and the window ----------------------------------------------------------

int32_t Shell::register_class(const window_class_record* record) {
  if (record == nullptr || record->callback == nullptr || record->class_name == nullptr) return 0;
  const std::string name(record->class_name, strnlen(record->class_name, name_limit));
  if (name.empty() || classes_.count(name) != 0) return 0;
  window_class_record copy = *record;
  copy.class_name = nullptr; // the name lives in the map's key
  classes_.emplace(name, copy);
  return 1;
}

int32_t Shell::unregister_class(std::string_view name) {
  return trivial_result(classes_.erase(std::string(name)) != 0);
}

int32_t Shell::create_window(std::string_view class_name) {
  const auto it = classes_.find(std::string(class_name));
  if (it == classes_.end() || window_ != 0) return 0;
  if (failing_window_creations_ > 0) {
    --failing_window_creations_;
    return 0;
  }
  const uint16_t w = next_window_;
  next_window_ = static_cast<uint16_t>(next_window_ >= 0xFFF0 ? 0x0100 : next_window_ + 0x10);
  window_ = w;
  callback_ = it->second.callback;
  close_sent_ms_.reset();
  if (call_window(w, MSG_CREATE, 0, 0) == -1) {
    destroy_window(w);
    return 0;
  }
  return window_ == w ? w : 0;
}

void Shell::destroy_window(uint16_t window) {
  if (window == 0 || window != window_ || destroying_) return;
  destroying_ = true;
  call_window(window, MSG_DESTROY, 0, 0);
  destroying_ = false;
  std::erase_if(timers_, [window](const Timer& t) { return t.window == window; });
  std::erase_if(queue_, [window](const Queued& q) { return q.window == window; });
  std::erase_if(contexts_, [window](const auto& c) { return c.second.window == window; });
  window_ = 0;
  callback_ = nullptr;
}

void Shell::paint_window(uint16_t window) {
  if (window == 0 || window != window_) return;
  call_window(window, MSG_PAINT, 0, 0);
}

// ---- timers --------------------------------------------------------------------------

int32_t Shell::set_timer(uint16_t window, uint16_t id, uint16_t ms) {
  if (window == 0 || window != window_) return 0;
  if (failing_timer_starts_ > 0) {
    --failing_timer_starts_;
    return 0;
  }
  kill_timer(window, id); // setting an existing timer again restarts it
  const uint32_t interval = std::max<uint32_t>(ms, 1);
  timers_.push_back(Timer{window, id, interval, now_ms() + interval, false});
  return id != 0 ? id : 1;
}

int32_t Shell::kill_timer(uint16_t window, uint16_t id) {
  const auto before = timers_.size();
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
  std::erase_if(queue_, [&](const Queued& q) {
    return !q.self_posted && q.message == MSG_TIMER && q.window == window && q.wparam == id;
  });
  return trivial_result(timers_.size() != before);
}

bool Shell::timer_running(uint16_t id) const {
  return std::any_of(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
}

// ---- drawing contexts -------------------------------------------------------------------

int32_t Shell::get_dc(uint16_t window) {
  if (window == 0 || window != window_ || contexts_.size() >= object_limit) return 0;
  uint16_t handle = next_context_;
  while (contexts_.count(handle) != 0 || handle == 0)
    handle = static_cast<uint16_t>(handle == 0xFFFF ? 0x0200 : handle + 1);
  next_context_ = static_cast<uint16_t>(handle == 0xFFFF ? 0x0200 : handle + 1);
  contexts_.emplace(handle, Context{window, ContextAttributes{}});
  return handle;
}

void Shell::release_dc(uint16_t context) { contexts_.erase(context); }

Shell::Context* Shell::context(uint16_t handle) {
  const auto it = contexts_.find(handle);
  return it == contexts_.end() ? nullptr : &it->second;
}

uint16_t Shell::swap_attribute(uint16_t handle, uint16_t ContextAttributes::*field, uint16_t word) {
  Context* c = context(handle);
  if (c == nullptr) return 0;
  const uint16_t previous = c->attributes.*field;
  c->attributes.*field = word;
  return previous;
}

void Shell::rect(uint16_t handle, const int16_t* r) {
  const Context* c = context(handle);
  if (c == nullptr || r == nullptr || env_.screen == nullptr) return;
  const ContextAttributes& at = c->attributes;
  const int outline = (at.pen & 0xFF) == pen_none ? -1 : grey_of_colour(at.pen);
  fill_rect(env_.screen, r[0], r[1], r[2], r[3], grey_of_colour(at.brush), outline);
}

void Shell::text_out(uint16_t handle, int16_t x, int16_t y, std::string_view text) {
  const Context* c = context(handle);
  if (c == nullptr || env_.text == nullptr || env_.screen == nullptr) return;
  const ContextAttributes& at = c->attributes;
  std::optional<uint8_t> paper;
  if (at.background != background_transparent) paper = grey_of_colour(at.brush);
  env_.text->draw(env_.screen, x, y, text, grey_of_colour(at.text_colour), paper);
}

// ---- bitmaps ---------------------------------------------------------------------------

int32_t Shell::create_bitmap(uint16_t format) {
  if (format != library_format_2bpp || bitmaps_.size() >= object_limit) return 0;
  uint16_t handle = next_bitmap_;
  while (bitmaps_.count(handle) != 0 || handle == 0)
    handle = static_cast<uint16_t>(handle == 0xFFFF ? 0x0300 : handle + 1);
  next_bitmap_ = static_cast<uint16_t>(handle == 0xFFFF ? 0x0300 : handle + 1);
  ShellBitmap b;
  b.format = format;
  bitmaps_.emplace(handle, std::move(b));
  return handle;
}

void Shell::delete_bitmap(uint16_t bitmap) { bitmaps_.erase(bitmap); }

void Shell::set_bitmap_bits(uint16_t bitmap, int32_t token) {
  const auto b = bitmaps_.find(bitmap);
  const auto bits = loaded_bits_.find(token);
  if (b == bitmaps_.end() || bits == loaded_bits_.end()) return;
  if (bits->second.format != b->second.format) return;
  ShellBitmap& target = b->second;
  const LoadedBits& src = bits->second;
  target.width = src.width;
  target.height = src.height;
  target.levels.assign(std::size_t{src.width} * src.height, 0);
  const std::size_t row_bytes = (std::size_t{src.width} + 3) / 4;
  for (std::size_t y = 0; y < src.height; ++y)
    for (std::size_t x = 0; x < src.width; ++x) {
      const std::size_t at = y * row_bytes + x / 4;
      if (at >= src.bits.size()) continue;
      target.levels[y * src.width + x] = static_cast<uint8_t>((src.bits[at] >> ((x % 4) * 2)) & 3);
    }
}

void Shell::blit_bitmap(const shell_arg* args) {
  if (args == nullptr || env_.screen == nullptr) return;
  const Args a{args, 9};
  const Context* c = context(a.word(0));
  const auto b = bitmaps_.find(a.word(5));
  if (c == nullptr || b == bitmaps_.end() || b->second.levels.empty()) return;
  blit(env_.screen, a.sword(1), a.sword(2), a.word(3), a.word(4), b->second, a.sword(6), a.sword(7),
       static_cast<uint32_t>(a.value(8)), grey_of_colour(c->attributes.brush));
}

// ---- the shell's library -------------------------------------------------------------------

const LibraryBitmap* Shell::library_bitmap(std::string_view library, std::string_view name) {
  if (!env_.resolve || library.empty() || name.empty()) return nullptr;
  const auto path = env_.resolve(library);
  if (!path) return nullptr;
  std::error_code ec;
  const auto stamp = std::filesystem::last_write_time(*path, ec);
  if (ec) return nullptr;
  const auto size = std::filesystem::file_size(*path, ec);
  if (ec) return nullptr;
  if (!library_cache_ || library_cache_->path != *path || library_cache_->stamp != stamp ||
      library_cache_->size != size) {
    library_cache_ = std::make_unique<CachedLibrary>();
    library_cache_->path = *path;
    library_cache_->stamp = stamp;
    library_cache_->size = size;
    std::string error;
    library_cache_->library = Library::load(*path, &error);
  }
  if (!library_cache_->library) return nullptr;
  return library_cache_->library->find(name);
}

int32_t Shell::library_info(const shell_arg* args) {
  if (args == nullptr) return 0;
  const Args a{args, 6};
  const LibraryBitmap* bitmap = library_bitmap(a.text(0), a.text(1));
  if (bitmap == nullptr) return 0;
  const std::size_t size = bitmap->data_size();
  if (size == 0 || size >= library_size_limit) return 0;
  if (auto* p = static_cast<uint32_t*>(a.ptr(2))) *p = static_cast<uint32_t>(size);
  if (auto* p = static_cast<uint16_t*>(a.ptr(3))) *p = bitmap->width;
  if (auto* p = static_cast<uint16_t*>(a.ptr(4))) *p = bitmap->height;
  if (auto* p = static_cast<uint16_t*>(a.ptr(5))) *p = bitmap->format;
  reported_sizes_[upper_ascii(a.text(0)) + '|' + upper_ascii(a.text(1))] =
      static_cast<uint32_t>(size);
  return 1;
}

int32_t Shell::load_library_bits(const shell_arg* args) {
  if (args == nullptr) return 0;
  const Args a{args, 3};
  auto* buffer = static_cast<uint8_t*>(a.ptr(2));
  if (buffer == nullptr) return 0;
  // The buffer is as large as service 108 said; without that answer the
  // shell does not know how much it may write, and writes nothing.
  const auto told = reported_sizes_.find(upper_ascii(a.text(0)) + '|' + upper_ascii(a.text(1)));
  if (told == reported_sizes_.end()) return 0;
  const LibraryBitmap* bitmap = library_bitmap(a.text(0), a.text(1));
  if (bitmap == nullptr || bitmap->bits.size() != bitmap->data_size()) return 0;
  const std::size_t n = std::min<std::size_t>(told->second, bitmap->bits.size());
  std::memcpy(buffer, bitmap->bits.data(), n);

  if (loaded_bits_.size() >= object_limit) loaded_bits_.erase(loaded_bits_.begin());
  const int32_t token = next_bits_token_;
  next_bits_token_ = next_bits_token_ >= 0x7FFF0000 ? 0x00010000 : next_bits_token_ + 1;
  LoadedBits bits{bitmap->width, bitmap->height, bitmap->format,
                  std::vector<uint8_t>(buffer, buffer + n)};
  bits.bits.resize(bitmap->bits.size(), 0);
  loaded_bits_[token] = std::move(bits);
  return token;
}

// ---- battery -------------------------------------------------------------------------------

int Shell::battery_state() {
  if (env_.battery) return *env_.battery;
  const uint64_t now = now_ms();
  if (!host_battery_read_ms_ || now >= *host_battery_read_ms_ + battery_reread_ms ||
      now < *host_battery_read_ms_) {
    host_battery_ = read_host_battery(env_.power_supply_root);
    host_battery_read_ms_ = now;
  }
  return host_battery_.value_or(battery_mains);
}

} // namespace vistrell::host
