// The entry of libvistrell-window.so (see window_module.h); built into the
// module only, not into the window's static library.
#include "host/window/window_module.h"

#include "host/window/window_frontend.h"

extern "C" __attribute__((visibility("default"))) vistrell::host::Frontend*
vistrell_open_window_frontend_v1(const vistrell::host::WindowModuleAbi& abi,
                                 const vistrell::host::WindowOptions& options, std::string* error) {
  if (!(abi == vistrell::host::WindowModuleAbi{})) {
    if (error) *error = "the window module was built for another vistrell";
    return nullptr;
  }
  return vistrell::host::make_window_frontend(options, error).release();
}
