// Milliseconds written as seconds with only the decimals they need.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <string>

namespace vistrell::host {

// "4000" ms -> "4", 2500 -> "2.5", 1 -> "0.001".
inline std::string seconds_text(uint64_t ms) {
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 == 0) return text;
  std::string decimals = std::to_string(1000 + ms % 1000).substr(1);
  while (decimals.back() == '0')
    decimals.pop_back();
  return text + "." + decimals;
}

} // namespace vistrell::host
