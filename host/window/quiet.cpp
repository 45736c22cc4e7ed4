/*
 * Swaps the log handlers of SDL and ALSA for empty ones and works out from the environment which
 * display drivers are worth trying, so that SDL can be told before it starts video.
 */
#include "host/window/quiet.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>

namespace vistrell::host {
namespace {

void no_log(void*, int, SDL_LogPriority, const char*) {}

// ALSA's error handler type (snd_lib_error_handler_t), without its header:
// the library comes with SDL, when it does.
extern "C" void no_alsa_error(const char*, int, const char*, int, const char*, ...) {}
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

} // namespace

void quiet_libraries() {
  SDL_LogSetOutputFunction(&no_log, nullptr);
  // Looked up at run time, so nothing here links against ALSA; when the symbol is not found, a
  // later call can still catch it.
  if (void* symbol = dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler")) {
    SetAlsaErrorHandler set_handler = nullptr;
    static_assert(sizeof set_handler == sizeof symbol);
    std::memcpy(&set_handler, &symbol, sizeof symbol);
    set_handler(&no_alsa_error);
  }
}

std::string video_drivers_to_try() {
  if (set("SDL_VIDEODRIVER")) return std::getenv("SDL_VIDEODRIVER");
  std::string drivers;
  bool wayland = set("WAYLAND_DISPLAY");
  if (!wayland && set("XDG_RUNTIME_DIR")) {
    std::error_code ec;
    // With ec, a failed check counts as no socket instead of throwing.
    wayland = std::filesystem::exists(
        std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "wayland-0", ec);
  }
  if (wayland) drivers = "wayland";
  // With both displays present the result is "wayland,x11", Wayland first.
  if (set("DISPLAY")) drivers += drivers.empty() ? "x11" : ",x11";
  return drivers;
}

} // namespace vistrell::host
