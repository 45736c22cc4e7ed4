// The window's view: scale, aspect, tint, fullscreen and place, chosen from
// the command line and the settings file at the start, changed by the
// user's keys and the window manager, and what the user changed written
// back to the settings file at the end.
#include <algorithm>
#include <iostream>

#include "host/window/sdl_window.h"

namespace vistrell::host {
namespace {

constexpr int panel_w = screen_width;
constexpr int panel_h = screen_height;
constexpr int max_scale = 16;

int rows_per_panel_row(Aspect aspect) { return aspect == Aspect::tall ? 2 : 1; }

// A window whose corner is this far inside a display can be grabbed there.
bool on_a_display(int x, int y) {
  constexpr int margin = 32;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) == 0 && x >= r.x && y >= r.y && x + margin <= r.x + r.w &&
        y + margin <= r.y + r.h)
      return true;
  }
  return false;
}

} // namespace

void WindowFrontend::choose_view(const WindowSettings& file) {
  file_settings_ = file;
  aspect_ = options_.aspect.value_or(file.aspect.value_or(Aspect::square));
  tint_ = options_.tint.value_or(file.tint.value_or(Tint::grey));
  palette_ = palette_of(tint_);
  SDL_Rect usable{0, 0, panel_w, panel_h * rows_per_panel_row(aspect_)};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
    usable = SDL_Rect{0, 0, panel_w, panel_h * rows_per_panel_row(aspect_)};
  const int asked = options_.scale > 0 ? options_.scale : file.scale.value_or(0);
  std::string note;
  if (efficient_wait_) {
    scale_ = scale_that_fits(asked, usable.w, usable.h, aspect_, &note);
    // A remembered scale that no longer fits (another desktop) is lowered quietly.
    if (!note.empty() && options_.scale > 0) std::cerr << "vistrell: " << note << "\n";
  } else {
    // SDL's invisible drivers have no desktop to fit.
    scale_ = asked > 0 ? asked : scale_that_fits(0, usable.w, usable.h, aspect_, nullptr);
  }
}

void WindowFrontend::place_window(const WindowSettings& file) {
  if (file.x && file.y && on_a_display(*file.x, *file.y))
    SDL_SetWindowPosition(window_.get(), *file.x, *file.y);
  SDL_GetWindowPosition(window_.get(), &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_.get(), &windowed_.w, &windowed_.h);
  if (file.fullscreen.value_or(false)) {
    toggle_fullscreen();
    changed_.fullscreen.reset(); // as it was, not a change
  }
}

void WindowFrontend::set_logical_size() {
  const int tall = rows_per_panel_row(aspect_);
  SDL_RenderSetLogicalSize(renderer_.get(), panel_w, panel_h * tall);
  // Never smaller than the panel at scale 1.
  SDL_SetWindowMinimumSize(window_.get(), panel_w, panel_h * tall);
}

void WindowFrontend::toggle_fullscreen() {
  SDL_Window* window = window_.get();
  if (!fullscreen_) {
    SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
    if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    fullscreen_ = true;
  } else {
    if (SDL_SetWindowFullscreen(window, 0) != 0) return;
    fullscreen_ = false;
    // A window manager puts the window back itself; without one it would
    // stay as large as the desktop.
    SDL_SetWindowSize(window, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
  }
  changed_.fullscreen = fullscreen_;
  force_present_ = true;
}

void WindowFrontend::change_scale(int by) {
  if (fullscreen_) return;
  int most = max_scale;
  SDL_Rect usable{};
  if (efficient_wait_ &&
      SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_.get()), &usable) == 0)
    most = std::min(most, scale_that_fits(0, usable.w, usable.h, aspect_, nullptr));
  const int scale = std::clamp(scale_ + by, 1, std::max(1, most));
  if (scale == scale_) return;
  scale_ = scale;
  SDL_SetWindowSize(window_.get(), panel_w * scale_,
                    panel_h * rows_per_panel_row(aspect_) * scale_);
  changed_.scale = scale_;
  force_present_ = true;
}

void WindowFrontend::toggle_tint() {
  tint_ = tint_ == Tint::grey ? Tint::lcd : Tint::grey;
  palette_ = palette_of(tint_);
  changed_.tint = tint_;
  force_present_ = true;
}

void WindowFrontend::toggle_aspect() {
  aspect_ = aspect_ == Aspect::square ? Aspect::tall : Aspect::square;
  set_logical_size();
  if (!fullscreen_)
    SDL_SetWindowSize(window_.get(), panel_w * scale_,
                      panel_h * rows_per_panel_row(aspect_) * scale_);
  changed_.aspect = aspect_;
  force_present_ = true;
}

void WindowFrontend::window_moved(int x, int y) {
  if (fullscreen_ || (x == windowed_.x && y == windowed_.y)) return;
  windowed_.x = x;
  windowed_.y = y;
  changed_.x = x;
  changed_.y = y;
}

void WindowFrontend::window_resized(int /*w*/, int /*h*/) {
  if (fullscreen_) return;
  // The size now, not the event's: events of a fullscreen switch may
  // still be queued after it was undone.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.get(), &w, &h);
  windowed_.w = w;
  windowed_.h = h;
  const int scale = std::max(1, std::min(w / panel_w, h / (panel_h * rows_per_panel_row(aspect_))));
  if (scale == scale_) return;
  scale_ = std::min(scale, max_scale);
  changed_.scale = scale_;
}

WindowSettings WindowFrontend::settings_now() const {
  WindowSettings now;
  now.scale = scale_;
  now.aspect = aspect_;
  now.tint = tint_;
  now.fullscreen = fullscreen_;
  now.x = windowed_.x;
  now.y = windowed_.y;
  return now;
}

void WindowFrontend::save_settings() {
  if (!options_.settings_file || changed_ == WindowSettings{}) return;
  // Only what changed in the window; the rest stays as the file had it.
  WindowSettings kept = file_settings_;
  if (changed_.scale) kept.scale = changed_.scale;
  if (changed_.aspect) kept.aspect = changed_.aspect;
  if (changed_.tint) kept.tint = changed_.tint;
  if (changed_.fullscreen) kept.fullscreen = changed_.fullscreen;
  if (changed_.x && changed_.y) kept.x = changed_.x, kept.y = changed_.y;
  std::string error;
  if (!write_settings(*options_.settings_file, kept, &error))
    std::cerr << "vistrell: " << error << "\n";
}

} // namespace vistrell::host
