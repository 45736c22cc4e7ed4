// One emulated handheld's platform side: drives, file streams, far heap and
// screen memory; and the scope that makes it the one the program's free
// functions of device/platform.h reach.
#pragma once
#include "host/host_only.h"

#include "host/platform/dos_files.h"
#include "host/platform/drives.h"
#include "host/platform/far_heap.h"
#include "host/platform/screen_memory.h"

namespace vistrell::host {

class Platform {
public:
  Platform() : files_(drives_) {}
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  Drives& drives() { return drives_; }
  const Drives& drives() const { return drives_; }
  FileLayer& files() { return files_; }
  FarHeap& heap() { return heap_; }
  ScreenMemory& screen() { return screen_; }
  const ScreenMemory& screen() const { return screen_; }

private:
  Drives drives_; // declared before files_, which refers to it
  FileLayer files_;
  FarHeap heap_;
  ScreenMemory screen_;
};

// Installs a platform for the free functions (screen_memory, far_alloc,
// file_open, ...) while it lives; restores the previous one when it goes.
// Without any installed platform file_open and far_alloc give nullptr and
// screen_memory a dummy block.
class PlatformScope {
public:
  explicit PlatformScope(Platform& platform);
  ~PlatformScope();
  PlatformScope(const PlatformScope&) = delete;
  PlatformScope& operator=(const PlatformScope&) = delete;

private:
  Platform* previous_;
};

// The installed platform, nullptr when none.
Platform* installed_platform();

} // namespace vistrell::host
