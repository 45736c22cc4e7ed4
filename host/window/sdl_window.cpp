#include "host/window/sdl_window.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

#include "host/common/png_file.h"
#include "host/frontend/input.h"
#include "host/platform/handheld_platform.h"
#include "host/sound/wav_file.h"
#include "host/text/font.h"
#include "host/window/quiet.h"

namespace vistrell::host {

namespace {

constexpr int panel_w = screen_width;
constexpr int panel_h = screen_height;
constexpr int audio_rate = wav_sample_rate;
constexpr std::string_view shell_line = "Shell - press any key to return to VISTRELL";

std::atomic<bool> window_open{false};

int rows_per_panel_row(Aspect aspect) { return aspect == Aspect::tall ? 2 : 1; }

bool is_arrow(uint16_t code) { return code >= KEY_LEFT && code <= KEY_DOWN; }

bool is_lone_modifier(SDL_Keycode key) {
  return key == SDLK_LALT || key == SDLK_RALT || key == SDLK_LGUI || key == SDLK_RGUI;
}

bool is_shift_or_ctrl(SDL_Keycode key) {
  return key == SDLK_LSHIFT || key == SDLK_RSHIFT || key == SDLK_LCTRL || key == SDLK_RCTRL;
}

// Drivers that cannot block in SDL_WaitEventTimeout (SDL would poll every
// millisecond): we sleep ourselves in coarser steps there.
bool driver_waits(const char* driver) {
  const std::string_view name = driver ? driver : "";
  return name != "offscreen" && name != "dummy";
}

uint64_t frame_interval(SDL_Window* window) {
  SDL_DisplayMode mode{};
  int rate = 60;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
    rate = mode.refresh_rate;
  // Rounded up, so frames never come faster than the display shows them.
  return static_cast<uint64_t>((1000 + rate - 1) / rate);
}

std::filesystem::path unique_snapshot_path(const std::filesystem::path& folder) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::error_code ec;
  for (int n = 1;; ++n) {
    std::string name = std::string("vistrell-") + stamp;
    if (n > 1) {
      // Appended piece by piece: GCC 12 at -O3 takes "-" + string for an overlapping copy.
      name += '-';
      name += std::to_string(n);
    }
    name += ".png";
    const auto path = folder / name;
    if (!std::filesystem::exists(path, ec)) return path;
  }
}

// SDL's audio callback: the device's buffer filled from the tone player.
void play_tones(void* player, Uint8* stream, int bytes) {
  const std::size_t count = static_cast<std::size_t>(bytes) / sizeof(int16_t);
  static_cast<TonePlayer*>(player)->fill(
      std::span<int16_t>(reinterpret_cast<int16_t*>(stream), count));
}

} // namespace

int scale_that_fits(int asked, int usable_w, int usable_h, Aspect aspect, std::string* note) {
  const int fits =
      std::max(1, std::min(usable_w / panel_w, usable_h / (panel_h * rows_per_panel_row(aspect))));
  if (asked <= 0) return fits;
  if (asked <= fits) return asked;
  if (note)
    *note = "--scale " + std::to_string(asked) + " does not fit the desktop (" +
            std::to_string(usable_w) + " x " + std::to_string(usable_h) + "); using " +
            std::to_string(fits);
  return fits;
}

WindowFrontend::WindowFrontend(const WindowOptions& options, KeyMap keys)
    : options_(options), keys_(std::move(keys)), start_(std::chrono::steady_clock::now()) {}

WindowFrontend::~WindowFrontend() {
  if (window_) save_settings();
  // Members go in reverse order: texture, renderer, window, audio, video.
  overlay_ = KeyOverlay{};
  texture_.reset();
  renderer_.reset();
  window_.reset();
  audio_device_.reset();
  audio_.reset();
  video_.reset();
  window_open = false;
}

std::unique_ptr<WindowFrontend> WindowFrontend::open(const WindowOptions& options, KeyMap keys,
                                                     std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::unique_ptr<WindowFrontend>();
  };
  if (options.scale < 0 || options.scale > 64) return fail("scale must be 1 to 64");
  if (window_open.exchange(true)) return fail("a window is already open");
  std::unique_ptr<WindowFrontend> w(new WindowFrontend(options, std::move(keys)));

  std::string why;
  WindowSettings file;
  if (options.settings_file && !read_settings(*options.settings_file, &file, &why)) {
    // A settings file that cannot be read is only a missed convenience.
    std::cerr << "vistrell: " << why << "\n";
  }
  // SDL would try every driver it has, and print what the ones without a
  // display of theirs say, before its invisible fallback: only the drivers
  // the environment has a display for are tried.
  quiet_libraries();
  const std::string drivers = video_drivers_to_try();
  if (drivers.empty()) return fail(std::string(no_display_found));
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  w->video_ = SdlSubsystem::start(SDL_INIT_VIDEO, &why);
  if (!w->video_) return fail(std::string(no_display_found) + " (" + why + ")");
  w->efficient_wait_ = driver_waits(SDL_GetCurrentVideoDriver());

  w->choose_view(file);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const int tall = rows_per_panel_row(w->aspect_);
  w->window_.reset(SDL_CreateWindow("VISTRELL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    panel_w * w->scale_, panel_h * tall * w->scale_,
                                    SDL_WINDOW_RESIZABLE));
  if (!w->window_) return fail(std::string("cannot open the window: ") + SDL_GetError());
  w->renderer_.reset(SDL_CreateRenderer(w->window_.get(), -1, 0));
  if (!w->renderer_) return fail(std::string("cannot draw into the window: ") + SDL_GetError());
  SDL_RenderSetIntegerScale(w->renderer_.get(), SDL_TRUE);
  w->set_logical_size();
  w->place_window(file);
  w->texture_.reset(SDL_CreateTexture(w->renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, panel_w, panel_h));
  if (!w->texture_) return fail(std::string("cannot make the panel texture: ") + SDL_GetError());
  w->frame_ms_ = frame_interval(w->window_.get());
  SDL_StopTextInput();

  // Sound is welcome but not needed: without it tones are only traced.
  // SDL's audio (its subsystem, whose device watcher wakes every second,
  // and the device) starts at the first tone and stops after a silence,
  // so a movie without tones keeps no audio thread awake.
  w->tones_ = std::make_unique<TonePlayer>(audio_rate);
  w->force_present_ = true;
  return w;
}

uint64_t WindowFrontend::now_ms() const {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start_)
                                   .count());
}

// ---------------------------------------------------------------- events

void WindowFrontend::send_key(InputSink& sink, uint16_t code, bool shift, bool ctrl) {
  sink.key(now_ms(), code, shift, ctrl);
}

void WindowFrontend::request_close(InputSink& sink) {
  if (close_in_this_pass_) return; // the window's close and SDL's quit come as a pair
  close_in_this_pass_ = true;
  if (!close_sent_) {
    close_sent_ = true;
    sink.close(now_ms());
  } else {
    // Asked again while the program is still shutting down: stop the loop.
    sink.end_loop();
  }
}

bool WindowFrontend::window_action(KeyBinding::Kind kind, InputSink& sink, bool& delivered) {
  switch (kind) {
  case KeyBinding::fullscreen:
    toggle_fullscreen();
    return true;
  case KeyBinding::snapshot:
    take_snapshot();
    return true;
  case KeyBinding::keys:
    show_keys();
    return true;
  case KeyBinding::smaller:
    change_scale(-1);
    return true;
  case KeyBinding::bigger:
    change_scale(+1);
    return true;
  case KeyBinding::tint:
    toggle_tint();
    return true;
  case KeyBinding::aspect:
    toggle_aspect();
    return true;
  case KeyBinding::quit:
    request_close(sink);
    delivered = true;
    return true;
  case KeyBinding::program_key:
  case KeyBinding::unbound:
    return false;
  }
  return false;
}

void WindowFrontend::show_keys() {
  const TextRenderer* font = text();
  if (font && overlay_.show(renderer_.get(), *font)) {
    force_present_ = true;
    return;
  }
  // Nowhere to draw it: the list goes to the terminal instead.
  std::cerr << "vistrell: no font to show the keys in the window; they are:\n";
  for (const auto& line : overlay_lines())
    std::cerr << line << "\n";
}

void WindowFrontend::key_down(const SDL_KeyboardEvent& key, InputSink& sink, bool& delivered) {
  const SDL_Keycode sym = key.keysym.sym;
  const KeyBinding binding = keys_.lookup(sym);
  if (!key.repeat) tap_candidate_ = is_lone_modifier(sym) ? sym : SDLK_UNKNOWN;
  const bool modifier_alone = is_shift_or_ctrl(sym) || is_lone_modifier(sym);
  if (!key.repeat && sym == SDLK_q && (key.keysym.mod & KMOD_CTRL) != 0) {
    request_close(sink); // Ctrl+Q, whatever the key map says
    delivered = true;
    return;
  }
  if (overlay_.shown()) {
    // The next key hides the key list and goes nowhere else.
    if (!modifier_alone && !key.repeat) {
      overlay_.hide();
      force_present_ = true;
    }
    return;
  }
  if (binding.kind != KeyBinding::program_key) {
    if (key.repeat) return;
    if (window_action(binding.kind, sink, delivered)) return;
  }
  if (in_hand_over_) {
    // Any key brings the user back; it is not passed on.
    if (key.repeat || modifier_alone || back_sent_) return;
    back_sent_ = true;
    sink.back(now_ms());
    delivered = true;
    return;
  }
  if (binding.kind != KeyBinding::program_key || is_lone_modifier(sym)) return;
  if (key.repeat && !is_arrow(binding.code)) return;
  const uint16_t mod = key.keysym.mod;
  send_key(sink, binding.code, (mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0);
  delivered = true;
}

void WindowFrontend::key_up(const SDL_KeyboardEvent& key, InputSink& sink, bool& delivered) {
  const SDL_Keycode sym = key.keysym.sym;
  if (sym != tap_candidate_) return;
  tap_candidate_ = SDLK_UNKNOWN;
  // Alt (or another modifier) pressed and released alone: its binding now,
  // so that Alt+Tab and the like send nothing.
  const KeyBinding binding = keys_.lookup(sym);
  if (binding.kind != KeyBinding::program_key || in_hand_over_ || overlay_.shown()) return;
  const SDL_Keymod mod = SDL_GetModState();
  send_key(sink, binding.code, (mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0);
  delivered = true;
}

bool WindowFrontend::dropped(const SDL_Event& event, InputSink& sink) {
  if (event.type == SDL_DROPFILE && event.drop.file != nullptr) {
    drop_.emplace_back(event.drop.file);
    SDL_free(event.drop.file);
  }
  if (event.type == SDL_DROPBEGIN) {
    in_drop_ = true;
    drop_.clear();
  }
  // A file dropped without a begin (older SDL, some desktops) is a drop of its own.
  if (event.type == SDL_DROPCOMPLETE || (event.type == SDL_DROPFILE && !in_drop_)) {
    in_drop_ = false;
    if (drop_.empty() || !options_.on_drop) return false;
    options_.on_drop(drop_);
    drop_.clear();
    request_close(sink);
    return true;
  }
  return false;
}

bool WindowFrontend::handle(const SDL_Event& event, InputSink& sink) {
  bool delivered = false;
  switch (event.type) {
  case SDL_QUIT:
    request_close(sink);
    delivered = true;
    break;
  case SDL_WINDOWEVENT:
    if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
      request_close(sink);
      delivered = true;
    } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
      force_present_ = true;
    } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      window_resized(event.window.data1, event.window.data2);
      force_present_ = true;
    } else if (event.window.event == SDL_WINDOWEVENT_MOVED) {
      window_moved(event.window.data1, event.window.data2);
    }
    break;
  case SDL_KEYDOWN:
    key_down(event.key, sink, delivered);
    break;
  case SDL_KEYUP:
    key_up(event.key, sink, delivered);
    break;
  case SDL_DROPBEGIN:
  case SDL_DROPFILE:
  case SDL_DROPCOMPLETE:
    delivered = dropped(event, sink);
    break;
  case SDL_MOUSEBUTTONDOWN:
    if (in_hand_over_ && !back_sent_) {
      back_sent_ = true;
      sink.back(now_ms());
      delivered = true;
    }
    break;
  default:
    break;
  }
  return delivered;
}

bool WindowFrontend::handle_pending(InputSink& sink) {
  bool delivered = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0)
    delivered = handle(event, sink) || delivered;
  return delivered;
}

bool WindowFrontend::wait(std::optional<uint64_t> timeout_ms, InputSink& sink) {
  if (efficient_wait_) {
    SDL_Event event;
    int got = 0;
    if (!timeout_ms)
      got = SDL_WaitEvent(&event);
    else
      got =
          SDL_WaitEventTimeout(&event, static_cast<int>(std::min<uint64_t>(*timeout_ms, 1u << 30)));
    bool delivered = got != 0 && handle(event, sink);
    return handle_pending(sink) || delivered;
  }
  // Nothing from outside can arrive with these drivers but what this thread
  // pushed (and SDL's quit on a signal), so whole sleeps lose nothing.
  constexpr uint64_t step_ms = 100;
  SDL_Delay(static_cast<uint32_t>(timeout_ms ? std::min(*timeout_ms, step_ms) : step_ms));
  return handle_pending(sink);
}

// ---------------------------------------------------------------- pump

namespace {
// The one line of a window without sound, with SDL's reason.
void no_sound(const std::string& why) {
  std::cerr << "vistrell: no sound device found; tones are not played (" << why << ")\n";
}
} // namespace

bool WindowFrontend::open_audio_device() {
  if (!audio_) {
    std::string why;
    audio_ = SdlSubsystem::start(SDL_INIT_AUDIO, &why);
    quiet_libraries(); // SDL may have loaded the audio library only now
    if (!audio_) {
      no_sound(why);
      tones_.reset();
      return false;
    }
  }
  SDL_AudioSpec want{};
  want.freq = audio_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &play_tones;
  want.userdata = tones_.get();
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    no_sound(SDL_GetError());
    tones_.reset();
    audio_.reset();
    return false;
  }
  audio_device_ = std::make_unique<SdlAudioDevice>(id);
  SDL_PauseAudioDevice(id, 0);
  return true;
}

std::optional<uint64_t> WindowFrontend::close_audio_when_silent(uint64_t now) {
  // Long enough that a beep after a beep keeps the device; short enough
  // that a paused movie soon rests without SDL's audio thread.
  constexpr uint64_t silence_ms = 2000;
  constexpr uint64_t look_every_ms = 250;
  if (!audio_device_) return std::nullopt;
  if (!tones_->idle()) {
    silent_since_ms_ = 0;
    return now + look_every_ms;
  }
  if (silent_since_ms_ == 0) silent_since_ms_ = std::max<uint64_t>(now, 1);
  if (now - std::min(now, silent_since_ms_) >= silence_ms) {
    audio_device_.reset();
    audio_.reset();
    silent_since_ms_ = 0;
    return std::nullopt;
  }
  return silent_since_ms_ + silence_ms;
}

void WindowFrontend::pump(const QueueState& state, InputSink& sink) {
  program_screen_ = state.screen;
  program_generation_ = state.screen_generation;
  close_in_this_pass_ = false;
  bool delivered = handle_pending(sink);
  update_title(state);

  std::optional<uint64_t> until; // nullopt: until input
  uint64_t now = now_ms();
  if (state.empty) {
    until = state.next_deadline_ms;
  } else {
    until = now + (options_.pacing ? idle_pause_ms(state) : 0);
  }
  const bool will_wait = !delivered && (!until || *until > now);
  consider_present(now, will_wait);

  while (!delivered) {
    now = now_ms();
    if (present_pending_ && now >= next_present_ms_) {
      present(now);
      present_pending_ = false;
    }
    if (notice_until_ms_ != 0 && now >= notice_until_ms_) update_title(state);
    if (until && now >= *until) break;
    std::optional<uint64_t> wake = until;
    if (present_pending_) wake = wake ? std::min(*wake, next_present_ms_) : next_present_ms_;
    if (const auto audio = close_audio_when_silent(now))
      wake = wake ? std::min(*wake, *audio) : *audio;
    if (notice_until_ms_ != 0) wake = wake ? std::min(*wake, notice_until_ms_) : notice_until_ms_;
    const std::optional<uint64_t> timeout =
        wake ? std::optional<uint64_t>(std::max<uint64_t>(*wake - std::min(*wake, now), 1))
             : std::nullopt;
    delivered = wait(timeout, sink);
    if (force_present_) consider_present(now_ms(), true);
  }
}

const uint8_t* WindowFrontend::shown_screen() const {
  if (in_hand_over_ && shell_screen_) return shell_screen_->data();
  return program_screen_;
}

bool WindowFrontend::shown_changed() const {
  const uint8_t* screen = shown_screen();
  if (!screen) return false;
  if (force_present_ || !presented_valid_) return true;
  // The program's screen is compared only when something may have written
  // it since it was presented (its generation moved).
  if (screen == program_screen_ && program_generation_ == presented_generation_) return false;
  return std::memcmp(screen, presented_.data(), screen_bytes) != 0;
}

void WindowFrontend::consider_present(uint64_t now, bool about_to_wait) {
  if (now >= next_present_ms_) {
    if (shown_changed()) present(now);
    present_pending_ = false;
  } else if (about_to_wait && !present_pending_) {
    present_pending_ = shown_changed();
  }
}

void WindowFrontend::present(uint64_t now) {
  const uint8_t* screen = shown_screen();
  if (!screen) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) != 0) return;
  convert_panel(screen, palette_, static_cast<uint32_t*>(pixels), pitch / 4);
  SDL_UnlockTexture(texture_.get());
  std::memcpy(presented_.data(), screen, screen_bytes);
  presented_valid_ = true;
  presented_generation_ = screen == program_screen_ ? program_generation_ : ~uint64_t{0};
  force_present_ = false;
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
  overlay_.render(renderer_.get());
  SDL_RenderPresent(renderer_.get());
  ++presented_frames_;
  next_present_ms_ = now + frame_ms_;
}

bool WindowFrontend::read_frame(std::vector<uint32_t>& argb, int& width, int& height) {
  if (SDL_GetRendererOutputSize(renderer_.get(), &width, &height) != 0) return false;
  argb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
  overlay_.render(renderer_.get());
  // Logical scaling applies to the read rectangle too: read the whole output.
  SDL_RenderSetLogicalSize(renderer_.get(), 0, 0);
  const int ok = SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                      argb.data(), width * 4);
  set_logical_size();
  return ok == 0;
}

// ---------------------------------------------------------------- the rest

void WindowFrontend::tone(int16_t pitch, int16_t length) {
  if (!tones_ || (!audio_device_ && !open_audio_device())) return;
  silent_since_ms_ = 0;
  // Played behind the tones before it from SDL's thread; beyond the
  // player's bound a tone is dropped rather than stored.
  tones_->add(Tone{pitch, length});
}

bool WindowFrontend::key_held(uint16_t key, const KeyContext& dispatched) const {
  // The key message being handled carried its modifiers: a quick tap of
  // Shift+F1 still counts even if Shift is up by now.
  if (Frontend::key_held(key, dispatched)) return true;
  const SDL_Keymod mod = SDL_GetModState();
  if (key == KEY_SHIFT) return (mod & KMOD_SHIFT) != 0;
  if (key == KEY_CTRL) return (mod & KMOD_CTRL) != 0;
  int count = 0;
  const uint8_t* state = SDL_GetKeyboardState(&count);
  bool held = false;
  keys_.for_each_key_of(key, [&](SDL_Keycode k) {
    const int sc = static_cast<int>(SDL_GetScancodeFromKey(k));
    if (sc > 0 && sc < count && state[sc] != 0) held = true;
  });
  return held;
}

void WindowFrontend::draw_shell_screen() {
  if (!shell_screen_) shell_screen_ = std::make_unique<ScreenMemory>();
  shell_screen_->fill(0x55); // light grey everywhere
  if (const TextRenderer* font = text()) {
    const int x = (panel_w - TextRenderer::text_width(shell_line)) / 2;
    font->draw(shell_screen_->data(), x, (panel_h - TextRenderer::cell_height) / 2, shell_line, 3,
               std::nullopt);
  } else {
    // No font: a dark bar where the line would be.
    for (int y = 112; y < 128; ++y)
      std::memset(shell_screen_->data() + static_cast<std::size_t>(y) * screen_row_bytes + 40, 0xFF,
                  80);
  }
}

void WindowFrontend::hand_over_begins(HandOver /*kind*/) {
  in_hand_over_ = true;
  back_sent_ = false;
  draw_shell_screen();
  force_present_ = true;
  TitleFacts facts = title_facts_;
  facts.shell = true;
  set_title(facts);
}

void WindowFrontend::hand_over_ends() {
  in_hand_over_ = false;
  back_sent_ = false;
  force_present_ = true;
  TitleFacts facts = title_facts_;
  facts.shell = false;
  set_title(facts);
}

std::string WindowFrontend::title() const { return SDL_GetWindowTitle(window_.get()); }

void WindowFrontend::take_snapshot() {
  if (!program_screen_) return;
  const auto path = unique_snapshot_path(options_.snapshot_folder);
  std::string why;
  if (write_panel_png(path, program_screen_, &why)) {
    last_snapshot_ = path.string();
    std::cerr << "vistrell: snapshot: " << last_snapshot_ << "\n";
    notice("snapshot " + path.filename().string());
  } else {
    std::cerr << "vistrell: snapshot failed: " << why << "\n";
    notice("snapshot failed");
  }
}

// ---------------------------------------------------------------- the title

const TextRenderer* WindowFrontend::text() {
  if (!text_tried_) {
    text_tried_ = true;
    std::string why;
    text_ = TextRenderer::open(&why);
  }
  return text_.get();
}

void WindowFrontend::update_title(const QueueState& state) {
  // Runs for every message: the facts are copied only when one changed.
  const PlayingScript* playing = nullptr;
  if (options_.playing)
    playing = options_.playing();
  else if (Platform* platform = installed_platform())
    playing = &platform->files().playing();
  const bool new_script = playing != nullptr && playing->seen != script_seen_;
  const bool paused = pause_.update(state);
  const bool notice_over = notice_until_ms_ != 0 && now_ms() >= notice_until_ms_;
  if (!new_script && !notice_over && paused == title_facts_.paused &&
      in_hand_over_ == title_facts_.shell)
    return;
  TitleFacts facts = title_facts_;
  if (new_script) {
    script_seen_ = playing->seen;
    facts.script = script_name(playing->path);
    facts.entry = playing->entry;
  }
  facts.paused = paused;
  facts.shell = in_hand_over_;
  if (notice_over) {
    notice_until_ms_ = 0;
    notice_.clear();
  }
  facts.notice = notice_;
  set_title(facts);
}

void WindowFrontend::set_title(const TitleFacts& facts) {
  if (facts == title_facts_) return;
  title_facts_ = facts;
  SDL_SetWindowTitle(window_.get(), window_title(facts).c_str());
}

void WindowFrontend::notice(const std::string& text) {
  constexpr uint64_t notice_ms = 2000;
  notice_ = text;
  notice_until_ms_ = now_ms() + notice_ms;
  TitleFacts facts = title_facts_;
  facts.notice = notice_;
  set_title(facts);
}

} // namespace vistrell::host
