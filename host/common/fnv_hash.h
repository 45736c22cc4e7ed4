// FNV-1a, 64 bits: a quick hash of bytes for naming cached files by their
// content (not for security).
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <span>
#include <string>

namespace vistrell::host {

inline constexpr uint64_t fnv1a64_start = 0xcbf29ce484222325ull;

// Continues `hash` over `bytes`.
constexpr uint64_t fnv1a64(std::span<const uint8_t> bytes, uint64_t hash = fnv1a64_start) {
  for (const uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// The hash as 16 hexadecimal digits, upper case.
inline std::string hex64(uint64_t hash) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4)
    text[static_cast<std::size_t>(i)] = digits[hash & 15];
  return text;
}

} // namespace vistrell::host
