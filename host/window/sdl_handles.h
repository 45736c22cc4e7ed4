// Owning handles for the SDL objects the window frontend uses.
#pragma once
#include "host/host_only.h"

#include <SDL.h>
#include <cstdint>
#include <memory>
#include <string>

namespace vistrell::host {

struct SdlWindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct SdlRendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct SdlTextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

using SdlWindowPtr = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using SdlRendererPtr = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;
using SdlTexturePtr = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;

// One initialised SDL subsystem (video, audio); quits it when dropped.
class SdlSubsystem {
public:
  // nullptr and *error set when SDL cannot start it.
  static std::unique_ptr<SdlSubsystem> start(uint32_t flags, std::string* error) {
    if (SDL_InitSubSystem(flags) != 0) {
      if (error) *error = SDL_GetError();
      return nullptr;
    }
    return std::unique_ptr<SdlSubsystem>(new SdlSubsystem(flags));
  }
  ~SdlSubsystem() { SDL_QuitSubSystem(flags_); }
  SdlSubsystem(const SdlSubsystem&) = delete;
  SdlSubsystem& operator=(const SdlSubsystem&) = delete;

private:
  explicit SdlSubsystem(uint32_t flags) : flags_(flags) {}
  uint32_t flags_;
};

// An opened audio device; closed when dropped.
class SdlAudioDevice {
public:
  explicit SdlAudioDevice(SDL_AudioDeviceID id) : id_(id) {}
  ~SdlAudioDevice() {
    if (id_ != 0) SDL_CloseAudioDevice(id_);
  }
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;
  SDL_AudioDeviceID id() const { return id_; }

private:
  SDL_AudioDeviceID id_;
};

} // namespace vistrell::host
