// Window classes and the one window the handheld runs at a time, with the
// callback of its class.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "device/records.h"

namespace vistrell::host {

class WindowRegistry {
public:
  // Copies the record (callback, class name); false for a null record, null
  // callback, empty name or a name already registered.
  bool register_class(const window_class_record* record);
  // True when the name was registered.
  bool unregister_class(std::string_view name);
  bool class_registered(const std::string& name) const { return classes_.count(name) != 0; }

  // Makes the window of a registered class, without any message yet; 0 for
  // an unknown class, when a window exists or while failures are injected.
  uint16_t open(std::string_view class_name);
  // Delivers destroy (2) to the live window and forgets it; false for a
  // window that is not there, or while its destroy is being delivered.
  bool close(uint16_t window);
  void fail_next_creations(int n) { failing_creations_ = n; }

  uint16_t window() const { return window_; } // 0 when none
  // Whether `window` names the live window (never for 0).
  bool is_live(uint16_t window) const { return window != 0 && window == window_; }
  // Calls the live window's callback with window, message, both parameters,
  // 0, 0; 0 when `window` is not the live one.
  int32_t call(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam) const;

private:
  std::map<std::string, window_class_record> classes_; // by class name
  uint16_t window_ = 0;
  shell_window_callback callback_ = nullptr;
  uint16_t next_window_ = 0x0100;
  bool closing_ = false; // destroy is being delivered
  int failing_creations_ = 0;
};

} // namespace vistrell::host
