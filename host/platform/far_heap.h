// The far heap of the emulated handheld: blocks for the image store, with
// an optional budget so that reservation fallbacks can be exercised.
#pragma once
#include "host/host_only.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace vistrell::host {

class FarHeap {
public:
  FarHeap() = default;
  ~FarHeap(); // frees every block still held
  FarHeap(const FarHeap&) = delete;
  FarHeap& operator=(const FarHeap&) = delete;

  // A block of `bytes` bytes filled with zero, nullptr when the budget or the
  // host has no room. A zero-byte request gives a distinct valid block
  // that counts nothing against the budget.
  void* allocate(uint32_t bytes);
  // Gives a block back. nullptr is ignored; a pointer this heap did not
  // hand out (or already took back) is counted in bad_releases() and
  // otherwise ignored.
  void release(void* block);

  // Limits the bytes in use at one time to `bytes` exactly as requested
  // (no overhead counted); std::nullopt removes the limit. Blocks already
  // held are kept even when they exceed a new budget.
  void set_budget(std::optional<uint64_t> bytes) { budget_ = bytes; }
  std::optional<uint64_t> budget() const { return budget_; }

  uint64_t in_use() const { return in_use_; }           // bytes of the held blocks
  std::size_t blocks() const { return blocks_.size(); } // number of held blocks
  uint64_t bad_releases() const { return bad_releases_; }
  uint64_t failed_allocations() const { return failed_allocations_; }

private:
  std::unordered_map<void*, uint32_t> blocks_; // held block -> requested size
  std::optional<uint64_t> budget_;
  uint64_t in_use_ = 0;
  uint64_t bad_releases_ = 0;
  uint64_t failed_allocations_ = 0;
};

} // namespace vistrell::host
