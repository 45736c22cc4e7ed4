// The far heap: calloc'd blocks with exact bookkeeping against a budget.
#include "host/platform/far_heap.h"

#include <cstdlib>

namespace vistrell::host {

FarHeap::~FarHeap() {
  for (auto& [block, size] : blocks_)
    std::free(block);
}

void* FarHeap::allocate(uint32_t bytes) {
  if (budget_ && (in_use_ > *budget_ || *budget_ - in_use_ < bytes)) {
    ++failed_allocations_;
    return nullptr;
  }
  // Filled with zero as fresh memory: bytes a load never writes (the ends
  // of 1-bit rows) then show the same on every run.
  void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (block == nullptr) {
    ++failed_allocations_;
    return nullptr;
  }
  blocks_.emplace(block, bytes);
  in_use_ += bytes;
  return block;
}

void FarHeap::release(void* block) {
  if (block == nullptr) return;
  auto it = blocks_.find(block);
  if (it == blocks_.end()) {
    ++bad_releases_;
    return;
  }
  in_use_ -= it->second;
  std::free(it->first);
  blocks_.erase(it);
}

} // namespace vistrell::host
