// The emulated handheld's shell: serves every service of device/services.h that
// the program calls through the gate.
#pragma once
#include "host/host_only.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/frontend/frontend.h"
#include "host/services/drawing.h"
#include "host/services/recent_screens.h"
#include "host/services/trace.h"
#include "device/records.h"
#include "device/services.h"

namespace vistrell::host {

class TextRenderer;
struct LibraryBitmap;

// Turns a DOS path (code page 932) into the host file it names, or nullopt.
using DosPathResolver = std::function<std::optional<std::filesystem::path>(std::string_view)>;

struct ShellEnvironment {
  uint8_t* screen = nullptr;          // 61440 bytes of panel memory (required)
  const TextRenderer* text = nullptr; // nullptr: text calls are traced, nothing drawn
  DosPathResolver resolve;            // finds the bitmap library; empty: none found
  std::optional<int> battery;         // fixed battery state; else the host's, else mains
  std::filesystem::path power_supply_root = "/sys/class/power_supply";
  int16_t initial_device_level = 1;
  uint64_t close_grace_ms = 5000; // loop ends this long after close if still running
};

struct ToneRecord {
  uint64_t t_ms;
  int16_t pitch;
  int16_t length;
};

class Shell final : private InputSink {
public:
  Shell(Frontend& frontend, Trace& trace, ShellEnvironment environment);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // The handler of every call: install with install_shell_calls(&Shell::gate, &shell).
  static int32_t gate(void* context, uint32_t call_word, const shell_arg* args, int16_t count);
  // Serves one call: traces it and answers it.
  int32_t serve(uint32_t call_word, const shell_arg* args, int16_t count);

  uint64_t now_ms() const;
  Frontend& frontend() { return frontend_; }

  // Calls fn once when the clock reaches t (before messages due later).
  // Returns an id for cancel_at_time.
  uint64_t at_time(uint64_t t_ms, std::function<void()> fn);
  void cancel_at_time(uint64_t id);
  // Sends close to the window at that time.
  void close_at(uint64_t t_ms);
  // The next get_message returns 0 (once), ending the loop without close.
  void request_loop_end();

  // ---- failure injection and settings ----
  void fail_next_timer_starts(int n) { failing_timer_starts_ = n; }
  void fail_next_window_creations(int n) { failing_window_creations_ = n; }
  void set_battery(std::optional<int> state) { env_.battery = state; }
  void set_text_renderer(const TextRenderer* text) { env_.text = text; }

  // ---- what tests and the command line look at ----
  uint16_t window() const { return window_; } // 0 when none
  bool window_alive() const { return window_ != 0; }
  int16_t device_level() const { return device_level_; }
  uint16_t switch_178() const { return switch_178_; }
  bool in_hand_over() const { return hand_over_depth_ > 0; }
  bool loop_ended() const { return quit_; }
  bool timer_running(uint16_t id) const;
  bool class_registered(const std::string& name) const { return classes_.count(name) != 0; }
  std::size_t queued() const { return queue_.size(); }
  const std::vector<ToneRecord>& tones() const { return tones_; }
  int battery_state();
  uint64_t dispatched_messages() const { return dispatched_; }

private:
  struct Queued {
    uint64_t t_ms;
    uint64_t seq;
    uint16_t window;
    uint16_t message;
    uint16_t wparam;
    int32_t lparam;
    bool self_posted;
    bool shift, ctrl;
  };
  struct Timer {
    uint16_t window;
    uint16_t id;
    uint32_t interval_ms;
    uint64_t due_ms;
    bool queued; // its message waits in the queue
  };
  struct Hook {
    uint64_t t_ms;
    uint64_t seq;
    std::function<void()> fn;
  };
  struct Context {
    uint16_t window;
    ContextAttributes attributes;
  };
  struct LoadedBits {
    uint16_t width, height, format;
    std::vector<uint8_t> bits;
  };
  struct CachedLibrary;

  int32_t answer(uint16_t service, const shell_arg* args, int16_t count);

  // InputSink
  void key(uint64_t t_ms, uint16_t code, bool shift, bool ctrl) override;
  void close(uint64_t t_ms) override;
  void back(uint64_t t_ms) override;
  void end_loop() override;

  void enqueue(Queued q);
  bool next_message(Queued& out, bool outermost);
  void run_due_hooks();
  void queue_due_timers();
  QueueState queue_state() const;
  int32_t deliver(const Queued& q);
  int32_t call_window(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam);
  void note_chain(bool self_posted);
  void run_hand_over(HandOver kind);
  void destroy_window(uint16_t window);

  // services
  int32_t get_message(uint8_t* record);
  int32_t dispatch(const uint8_t* record);
  int32_t post(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam);
  int32_t register_class(const window_class_record* record);
  int32_t unregister_class(std::string_view name);
  int32_t create_window(std::string_view class_name);
  int32_t set_timer(uint16_t window, uint16_t id, uint16_t ms);
  int32_t kill_timer(uint16_t window, uint16_t id);
  void paint_window(uint16_t window);
  int32_t get_dc(uint16_t window);
  void release_dc(uint16_t context);
  Context* context(uint16_t handle);
  uint16_t swap_attribute(uint16_t context, uint16_t ContextAttributes::*field, uint16_t word);
  void rect(uint16_t context, const int16_t* rect);
  void text_out(uint16_t context, int16_t x, int16_t y, std::string_view text);
  int32_t create_bitmap(uint16_t format);
  void delete_bitmap(uint16_t bitmap);
  void set_bitmap_bits(uint16_t bitmap, int32_t token);
  void blit_bitmap(const shell_arg* args);
  const LibraryBitmap* library_bitmap(std::string_view library, std::string_view name);
  int32_t library_info(const shell_arg* args);
  int32_t load_library_bits(const shell_arg* args);

  Frontend& frontend_;
  Trace& trace_;
  ShellEnvironment env_;

  std::map<std::string, window_class_record> classes_; // by class name
  uint16_t window_ = 0;
  shell_window_callback callback_ = nullptr;
  uint16_t next_window_ = 0x0100;
  bool destroying_ = false;

  std::deque<Queued> queue_;
  uint64_t seq_ = 0;
  std::vector<Timer> timers_;
  std::vector<Hook> hooks_;
  bool quit_ = false; // post_quit: get_message returns 0 from now on
  uint16_t exit_value_ = 0;
  bool end_requested_ = false; // request_loop_end / end_loop
  std::optional<uint64_t> close_sent_ms_;
  int failing_timer_starts_ = 0;
  int failing_window_creations_ = 0;

  KeyContext dispatching_;
  std::optional<Queued> handed_out_; // the last message get_message gave
  uint64_t dispatched_ = 0;
  uint64_t idle_chain_ = 0;
  RecentScreens recent_screens_; // what the idle chain compares with

  int hand_over_depth_ = 0;
  bool back_arrived_ = false;

  std::map<uint16_t, Context> contexts_;
  uint16_t next_context_ = 0x0200;
  std::map<uint16_t, ShellBitmap> bitmaps_;
  uint16_t next_bitmap_ = 0x0300;
  std::map<int32_t, LoadedBits> loaded_bits_;
  int32_t next_bits_token_ = 0x00010000;
  std::map<std::string, uint32_t> reported_sizes_; // library|name -> size told by 108
  std::unique_ptr<CachedLibrary> library_cache_;

  int16_t device_level_;
  uint16_t switch_178_ = 0;
  uint16_t instance_ = 0x0DA0;
  std::optional<int> host_battery_;
  std::optional<uint64_t> host_battery_read_ms_;
  uint16_t next_handle_ = 0x0400;
  std::vector<ToneRecord> tones_;
};

} // namespace vistrell::host
