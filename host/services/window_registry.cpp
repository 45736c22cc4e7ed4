/*
 * Keeps registered window classes in a map by name and tracks at most one live window. open copies
 * the callback out of the class, so unregistering the class later leaves the window working. call
 * reaches that callback until close has delivered destroy and cleared the window.
 */
#include "host/services/window_registry.h"

#include <cstring>

#include "device/messages.h"
#include "host/services/service_args.h"

namespace vistrell::host {

bool WindowRegistry::register_class(const window_class_record* record) {
  if (record == nullptr || record->callback == nullptr || record->class_name == nullptr)
    return false;
  const std::string name(record->class_name, strnlen(record->class_name, service_text_limit));
  if (name.empty() || classes_.count(name) != 0) return false;
  window_class_record copy = *record;
  copy.class_name = nullptr; // the name lives in the map's key
  classes_.emplace(name, copy);
  return true;
}

bool WindowRegistry::unregister_class(std::string_view name) {
  return classes_.erase(std::string(name)) != 0;
}

uint16_t WindowRegistry::open(std::string_view class_name) {
  const auto it = classes_.find(std::string(class_name));
  if (it == classes_.end() || window_ != 0) return 0;
  if (failing_creations_ > 0) {
    --failing_creations_;
    return 0;
  }
  window_ = next_window_;
  // Handles step by 0x10; 0xFFF0 is followed by 0x0100, so 0 is never given out and can mean no
  // window.
  next_window_ = static_cast<uint16_t>(next_window_ >= 0xFFF0 ? 0x0100 : next_window_ + 0x10);
  callback_ = it->second.callback;
  return window_;
}

bool WindowRegistry::close(uint16_t window) {
  if (!is_live(window) || closing_) return false;
  // A callback that calls close again during its destroy message gets false. window_ stays set
  // until afterwards, since call needs a live window.
  closing_ = true;
  call(window, MSG_DESTROY, 0, 0);
  closing_ = false;
  window_ = 0;
  callback_ = nullptr;
  return true;
}

int32_t WindowRegistry::call(uint16_t window, uint16_t message, uint16_t wparam,
                             int32_t lparam) const {
  if (callback_ == nullptr || !is_live(window)) return 0;
  return callback_(window, message, wparam, lparam, 0, 0);
}

} // namespace vistrell::host
