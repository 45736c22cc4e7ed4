// The emulated handheld's shell: serves every service of device/services.h that
// the program calls through the gate.
#pragma once
#include "host/host_only.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/services.h"
#include "host/frontend/frontend.h"
#include "host/services/bitmaps.h"
#include "host/services/drawing_contexts.h"
#include "host/services/library_service.h"
#include "host/services/message_queue.h"
#include "host/services/power_supply.h"
#include "host/services/recent_screens.h"
#include "host/services/service_args.h"
#include "host/services/trace.h"
#include "host/services/window_registry.h"

namespace vistrell::host {

class TextRenderer;

// What the program changes outside the shell, as far as the machine can
// tell: sampled around a self-posted delivery to tell whether it changed
// nothing (the still chain, docs/shell.md).
struct ProgramStamp {
  uint64_t file_calls = 0;      // calls of the program's file functions
  uint64_t far_bytes = 0;       // far memory it holds
  uint64_t screen_handouts = 0; // screen memory taken for writing
  bool operator==(const ProgramStamp&) const = default;
};

struct ShellEnvironment {
  uint8_t* screen = nullptr;          // 61440 bytes of panel memory (required)
  const TextRenderer* text = nullptr; // nullptr: text calls are traced, nothing drawn
  DosFileOpener open_file;            // opens the bitmap library; empty: none found
  std::optional<int> battery;         // fixed battery state; else the host's, else mains
  std::filesystem::path power_supply_root = "/sys/class/power_supply";
  int16_t initial_device_level = 1;
  uint64_t close_grace_ms = 5000; // loop ends this long after close if still running
  // The program's stamp; empty: the shell only sees its own drawing, and
  // no chain is ever still.
  std::function<ProgramStamp()> program_stamp;
  // Keep every tone asked for in tones() (for --wav, recordings and tests);
  // off, tones only go to the frontend, so a long run holds none.
  bool keep_tones = true;
};

struct ToneRecord {
  uint64_t t_ms;
  int16_t pitch;
  int16_t length;
};

// The shell owns one part per job (the queue, the windows, the drawing
// contexts, the bitmaps, the library, the battery) and answers each call
// through its table of handlers, one per service of device/services.h.
class Shell final : private InputSink {
public:
  Shell(Frontend& frontend, Trace& trace, ShellEnvironment environment);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // The handler of every call: install with install_shell_calls(&Shell::gate, &shell).
  static int32_t gate(void* context, uint32_t call_word, const shell_arg* args, int16_t count);
  // Serves one call: traces it and answers it. A call word whose argument
  // bytes differ from what was pushed is traced and answered 0 without
  // being served (counted in mismatched_calls()).
  int32_t serve(uint32_t call_word, const shell_arg* args, int16_t count);

  // The services the table answers, one entry each (unlisted numbers answer 0).
  static std::vector<uint16_t> handled_services();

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
  void fail_next_timer_starts(int n) { queue_.fail_next_timer_starts(n); }
  void fail_next_window_creations(int n) { windows_.fail_next_creations(n); }
  void set_battery(std::optional<int> state) { battery_.set_fixed(state); }
  void set_text_renderer(const TextRenderer* text) { contexts_.set_text_renderer(text); }

  // ---- what tests and the command line look at ----
  uint16_t window() const { return windows_.window(); } // 0 when none
  bool window_alive() const { return windows_.window() != 0; }
  int16_t device_level() const { return device_level_; }
  uint16_t switch_178() const { return switch_178_; }
  bool in_hand_over() const { return queue_.in_hand_over(); }
  bool loop_ended() const { return queue_.quit_requested(); }
  bool timer_running(uint16_t id) const { return queue_.timer_running(id); }
  bool class_registered(const std::string& name) const { return windows_.class_registered(name); }
  std::size_t queued() const { return queue_.size(); }
  const std::vector<ToneRecord>& tones() const { return tones_; }
  int battery_state() { return battery_.state(now_ms()); }
  uint64_t dispatched_messages() const { return dispatched_; }
  // Calls refused because their call word's argument bytes did not match.
  uint64_t mismatched_calls() const { return mismatched_calls_; }

private:
  using Handler = int32_t (*)(Shell&, const ServiceArgs&);
  struct HandlerEntry {
    device_service service;
    Handler answer;
  };
  static std::span<const HandlerEntry> handler_table();
  static Handler handler_of(uint16_t service);
  // Services 72-77: set one attribute word of a context, answer the old one.
  template <uint16_t ContextAttributes::*Field>
  static int32_t swap_attribute(Shell& s, const ServiceArgs& a);

  // InputSink
  void key(uint64_t t_ms, uint16_t code, bool shift, bool ctrl) override;
  void close(uint64_t t_ms) override;
  void back(uint64_t t_ms) override;
  void end_loop() override;

  // The services that take more than one part.
  int32_t get_message(uint8_t* record);
  int32_t dispatch(const uint8_t* record);
  int32_t deliver(const Message& m);
  void note_chain(bool self_posted, const ProgramStamp& before, uint64_t effects_before,
                  std::size_t queued_before);
  ProgramStamp stamp() const { return program_stamp_ ? program_stamp_() : ProgramStamp{}; }
  uint64_t screen_generation() const { return screen_draws_ + stamp().screen_handouts; }
  ChainCounts chains() const;
  bool screen_as_kept();
  int32_t create_window(std::string_view class_name);
  void destroy_window(uint16_t window);
  int32_t begin_paint(uint16_t window, uint8_t* record);
  void run_hand_over(HandOver kind);

  Frontend& frontend_;
  Trace& trace_;
  uint8_t* screen_; // panel memory (61440 bytes)

  MessageQueue queue_;
  WindowRegistry windows_;
  DrawingContexts contexts_;
  Bitmaps bitmaps_;
  LibraryService library_;
  Battery battery_;

  // Delivery: what the window is handling, and the idle chain of frontends
  // that pace a paused movie (see docs/shell.md).
  KeyContext dispatching_;
  std::optional<Message> handed_out_; // the last message get_message gave
  uint64_t dispatched_ = 0;
  uint64_t idle_chain_ = 0;
  RecentScreens recent_screens_;            // what the idle chain compares with
  uint64_t idle_generation_ = ~uint64_t{0}; // the screen generation recent_screens_ last saw
  uint64_t still_chain_ = 0;
  std::vector<uint8_t> still_screen_;        // the screen as the still chain last saw it
  uint64_t still_generation_ = ~uint64_t{0}; // and its generation then
  std::function<ProgramStamp()> program_stamp_;
  uint64_t screen_draws_ = 0; // services 66, 96 and 88 so far
  uint64_t effects_ = 0;      // calls of services that change more than the screen

  // The device's words and records.
  int16_t device_level_;
  uint16_t switch_178_ = 0;
  uint16_t next_handle_ = 0x0400;
  bool keep_tones_; // see ShellEnvironment
  std::vector<ToneRecord> tones_;
  uint64_t mismatched_calls_ = 0;
};

} // namespace vistrell::host
