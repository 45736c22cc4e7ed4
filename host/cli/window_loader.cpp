/*
 * Finds the window module on disk, loads it with dlopen and calls its entry to make a Frontend.
 * The candidates are tried in order and the first regular file decides: one that does not load, or
 * has no entry, ends the search with an error instead of falling through to the next. The entry
 * found is kept in a function static, so later calls skip the search.
 */
#include "host/cli/window_loader.h"

#include <dlfcn.h>
#include <system_error>

#include "host/window/window_module.h"

namespace vistrell::host {

std::vector<std::filesystem::path> window_module_candidates() {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // The link names the real executable, so a start through a symlink still looks beside the binary
  // itself.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    out.push_back(exe.parent_path() / window_module_file);
#ifdef VISTRELL_WINDOW_MODULE_FROM_BIN
    out.push_back((exe.parent_path() / VISTRELL_WINDOW_MODULE_FROM_BIN / window_module_file)
                      .lexically_normal());
#endif
  }
#ifdef VISTRELL_WINDOW_MODULE_BUILD_DIR
  out.push_back(std::filesystem::path(VISTRELL_WINDOW_MODULE_BUILD_DIR) / window_module_file);
#endif
  return out;
}

std::unique_ptr<Frontend> load_window_frontend(const WindowOptions& options, std::string* error) {
  // Loaded once and never unloaded: the frontend's code lives in it.
  static WindowModuleOpen open = nullptr;
  // A failed search leaves this null, so the next call looks again.
  if (open == nullptr) {
    std::string looked;
    for (const auto& path : window_module_candidates()) {
      std::error_code ec;
      if (!std::filesystem::is_regular_file(path, ec)) {
        looked += (looked.empty() ? "" : ", ") + path.string();
        continue;
      }
      // RTLD_NOW resolves function symbols here, so a missing one is reported through dlerror
      // instead of failing at a later call.
      void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (module == nullptr) {
        const char* why = dlerror();
        *error = "cannot load the window module " + path.string() + " (" + (why ? why : "?") + ")";
        return nullptr;
      }
      void* entry = dlsym(module, window_module_entry);
      if (entry == nullptr) {
        *error = "the window module " + path.string() + " has no entry " + window_module_entry;
        return nullptr;
      }
      open = reinterpret_cast<WindowModuleOpen>(entry);
      break;
    }
    if (open == nullptr) {
      *error = std::string("the window module ") + window_module_file + " is missing (looked at " +
               looked + ")";
      return nullptr;
    }
  }
  return std::unique_ptr<Frontend>(open(WindowModuleAbi{}, options, error));
}

} // namespace vistrell::host
