// The entry of libvistrell-window.so (see window_module.h); built into the
// module only, not into the window's static library.
#include "host/window/window_module.h"

#include <exception>
#include <string>

#include "host/window/window_frontend.h"

extern "C" __attribute__((visibility("default"))) vistrell::host::Frontend*
vistrell_open_window_frontend_v1(const vistrell::host::WindowModuleAbi& abi,
                                 const vistrell::host::WindowOptions& options, std::string* error) {
  if (!(abi == vistrell::host::WindowModuleAbi{})) {
    if (error) *error = "the window module was built for another vistrell";
    return nullptr;
  }
  // The module and the launcher each carry their own C++ runtime (see
  // vistrell_static_runtime in CMakeLists.txt): what goes wrong here comes
  // back as the line in *error, never as an exception.
  try {
    return vistrell::host::make_window_frontend(options, error).release();
  } catch (const std::exception& e) {
    if (error) *error = std::string("cannot open the window: ") + e.what();
  } catch (...) {
    if (error) *error = "cannot open the window";
  }
  return nullptr;
}
