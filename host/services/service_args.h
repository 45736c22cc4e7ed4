// The arguments of one service call as its handler reads them: by position,
// never past what the caller passed; a missing argument reads as 0 or null.
#pragma once
#include "host/host_only.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "device/arith.h"
#include "device/services.h"

namespace vistrell::host {

// Texts without a length (class names, library paths) are read up to a zero
// byte within this many bytes.
inline constexpr std::size_t service_text_limit = 256;

struct ServiceArgs {
  const shell_arg* args = nullptr;
  int16_t count = 0;

  bool has(int i) const { return args != nullptr && i >= 0 && i < count; }
  int32_t value(int i) const { return has(i) ? args[i].value : 0; }
  uint16_t word(int i) const { return low16u(value(i)); }
  int16_t sword(int i) const { return low16s(value(i)); }
  void* ptr(int i) const { return has(i) ? args[i].ptr : nullptr; }
  template <class T> T* record(int i) const { return static_cast<T*>(ptr(i)); }
  // A text argument: its given length, or up to a zero byte within the limit.
  std::string_view text(int i) const {
    if (!has(i) || args[i].ptr == nullptr) return {};
    const char* p = static_cast<const char*>(args[i].ptr);
    if (args[i].value >= 0) return std::string_view(p, static_cast<std::size_t>(args[i].value));
    return std::string_view(p, strnlen(p, service_text_limit));
  }
};

} // namespace vistrell::host
