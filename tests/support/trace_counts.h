// Counts over a machine's trace that several fixtures ask for.
#pragma once

#include <cstddef>

#include "host/services/trace.h"

namespace vistrell::test {

// Repaints queued: service 3 with message 15.
inline std::size_t repaints_in(const host::Trace& trace) {
  std::size_t n = 0;
  for (const auto& r : trace.calls(3))
    if (r.number(1) == 15) ++n;
  return n;
}

} // namespace vistrell::test
