// The last few distinct screens a chain of self-posted messages left, so
// that a chain cycling through screens it has shown a moment ago (fills
// without waits, a few pictures in turn) counts as showing nothing new.
#pragma once
#include "host/host_only.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vistrell::host {

class RecentScreens {
public:
  static constexpr std::size_t kept = 8;

  // Whether these screen bytes equal one of the kept screens; when not,
  // they are kept in place of the oldest.
  bool seen_or_keep(const uint8_t* screen, std::size_t bytes) {
    for (const auto& s : screens_)
      if (s.size() == bytes && std::memcmp(s.data(), screen, bytes) == 0) return true;
    screens_[next_].assign(screen, screen + bytes);
    next_ = (next_ + 1) % kept;
    return false;
  }

private:
  std::array<std::vector<uint8_t>, kept> screens_;
  std::size_t next_ = 0; // the oldest, replaced next
};

} // namespace vistrell::host
