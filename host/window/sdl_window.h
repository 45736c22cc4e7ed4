// The desktop window frontend itself. The launcher only needs the factory
// of window_frontend.h; tests and the benchmark use this class to look at
// what the window shows.
#pragma once
#include "host/host_only.h"

#include <SDL.h>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/frontend/frontend.h"
#include "host/platform/screen_memory.h"
#include "host/sound/wav_file.h"
#include "host/window/key_map.h"
#include "host/window/overlay.h"
#include "host/window/panel_image.h"
#include "host/window/sdl_handles.h"
#include "host/window/settings.h"
#include "host/window/title.h"
#include "host/window/window_options.h"

namespace vistrell::host {

class TextRenderer;

// The scale a window opens at: the one asked for, lowered to the largest
// that fits `usable` (the desktop less its panels) with a line in *note
// ("--scale 9 does not fit the desktop (1920 x 1040); using 4") when it is
// larger. `asked` 0: the largest that fits.
int scale_that_fits(int asked, int usable_w, int usable_h, Aspect aspect, std::string* note);

class WindowFrontend final : public Frontend {
public:
  // See make_window_frontend.
  static std::unique_ptr<WindowFrontend> open(const WindowOptions& options, KeyMap keys,
                                              std::string* error);
  ~WindowFrontend() override;
  WindowFrontend(const WindowFrontend&) = delete;
  WindowFrontend& operator=(const WindowFrontend&) = delete;

  uint64_t now_ms() const override;
  void pump(const QueueState& state, InputSink& sink) override;
  bool counts_idle_chain() const override { return options_.pacing; }
  bool counts_still_chain() const override { return options_.pacing; }
  void tone(int16_t pitch, int16_t length) override;
  bool key_held(uint16_t key, const KeyContext& dispatched) const override;
  void hand_over_begins(HandOver kind) override;
  void hand_over_ends() override;

  // ---- for tests and the benchmark ----
  // Draws the current frame again and reads it back: window-sized ARGB rows.
  bool read_frame(std::vector<uint32_t>& argb, int& width, int& height);
  uint64_t presented_frames() const { return presented_frames_; }
  int scale() const { return scale_; }
  uint64_t frame_interval_ms() const { return frame_ms_; }
  // Whether the audio device is open (only while tones play, and a moment
  // after); SDL's audio runs exactly as long.
  bool audio_device_open() const { return audio_device_ != nullptr; }
  std::string title() const;
  // The last snapshot written by F12 (empty before one).
  const std::string& last_snapshot() const { return last_snapshot_; }
  bool overlay_shown() const { return overlay_.shown(); }
  SDL_Window* sdl_window() const { return window_.get(); }
  // The settings as the window has them now, and those changed in it.
  WindowSettings settings_now() const;
  const WindowSettings& changed_settings() const { return changed_; }

private:
  WindowFrontend(const WindowOptions& options, KeyMap keys);

  // Handles one event; true when it delivered something into the sink.
  bool handle(const SDL_Event& event, InputSink& sink);
  bool handle_pending(InputSink& sink);
  void key_down(const SDL_KeyboardEvent& key, InputSink& sink, bool& delivered);
  void key_up(const SDL_KeyboardEvent& key, InputSink& sink, bool& delivered);
  void request_close(InputSink& sink);
  // SDL_DROPBEGIN / SDL_DROPFILE / SDL_DROPCOMPLETE: the paths of one drop.
  bool dropped(const SDL_Event& event, InputSink& sink);
  void send_key(InputSink& sink, uint16_t code, bool shift, bool ctrl);
  void take_snapshot();
  // The window's own keys (true when the key was one of them).
  bool window_action(KeyBinding::Kind kind, InputSink& sink, bool& delivered);
  void show_keys();

  // ---- the view and its settings (sdl_window_view.cpp) ----
  // Applies the settings file and the options before the window opens.
  void choose_view(const WindowSettings& file);
  void place_window(const WindowSettings& file);
  void toggle_fullscreen();
  void change_scale(int by);
  void toggle_tint();
  void toggle_aspect();
  void set_logical_size();
  void window_moved(int x, int y);
  void window_resized(int w, int h);
  void save_settings();

  // ---- the title (what plays, paused, the shell, a notice) ----
  void update_title(const QueueState& state);
  void set_title(const TitleFacts& facts);
  void notice(const std::string& text);
  const TextRenderer* text();

  // Waits for an event at most timeout_ms (nullopt: without end); true
  // when one was handled that delivered input.
  bool wait(std::optional<uint64_t> timeout_ms, InputSink& sink);

  // Starts SDL's audio and opens the device for a tone; false (and no
  // sound from now on) when either cannot be had.
  bool open_audio_device();
  // Closes the device and stops SDL's audio once the tones have been
  // silent for a while; the time pump should look again while it is open.
  std::optional<uint64_t> close_audio_when_silent(uint64_t now);

  const uint8_t* shown_screen() const;
  bool shown_changed() const;
  void consider_present(uint64_t now, bool about_to_wait);
  void present(uint64_t now);
  void draw_shell_screen();

  WindowOptions options_;
  std::vector<std::filesystem::path> drop_; // paths of the drop under way
  bool in_drop_ = false;
  KeyMap keys_;
  Aspect aspect_ = Aspect::square;
  Tint tint_ = Tint::grey;
  Palette palette_;
  std::chrono::steady_clock::time_point start_;
  std::unique_ptr<SdlSubsystem> video_;
  std::unique_ptr<SdlSubsystem> audio_;
  // The tones the device plays, made in SDL's audio callback (outlives the device).
  std::unique_ptr<TonePlayer> tones_;
  std::unique_ptr<SdlAudioDevice> audio_device_; // open only while tones play
  uint64_t silent_since_ms_ = 0;                 // 0: not silent yet
  SdlWindowPtr window_;
  SdlRendererPtr renderer_;
  SdlTexturePtr texture_;
  bool efficient_wait_ = true;
  int scale_ = 1;
  uint64_t frame_ms_ = 17;

  const uint8_t* program_screen_ = nullptr;       // the shell's, as the last pump saw it
  uint64_t program_generation_ = 0;               // its generation then (QueueState)
  uint64_t presented_generation_ = 0;             // the generation of what the window shows
  std::array<uint8_t, screen_bytes> presented_{}; // what the window shows now
  bool presented_valid_ = false;
  bool force_present_ = false;
  bool present_pending_ = false;
  uint64_t next_present_ms_ = 0;
  uint64_t presented_frames_ = 0;

  bool in_hand_over_ = false;
  bool back_sent_ = false;
  std::unique_ptr<ScreenMemory> shell_screen_;
  std::unique_ptr<TextRenderer> text_; // the host's font, for the shell screen and the overlay
  bool text_tried_ = false;
  KeyOverlay overlay_;

  WindowSettings file_settings_; // as the settings file had them
  WindowSettings changed_;       // what the user changed in the window
  bool fullscreen_ = false;
  SDL_Rect windowed_{}; // where the window was before fullscreen

  TitleFacts title_facts_;
  PauseSense pause_;
  uint64_t script_seen_ = 0; // PlayingScript::seen of title_facts_.script
  std::string notice_;
  uint64_t notice_until_ms_ = 0;

  bool close_sent_ = false;
  bool close_in_this_pass_ = false;
  SDL_Keycode tap_candidate_ = SDLK_UNKNOWN; // a lone modifier key, sent on release
  std::string last_snapshot_;
};

} // namespace vistrell::host
