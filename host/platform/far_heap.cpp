// The far heap: zeroed blocks with exact bookkeeping against a budget.
// Large blocks (the image store's banks) are mapped from the kernel, whose
// fresh pages are zero without a pass over them and cost nothing until
// touched; small ones come from calloc.
#include "host/platform/far_heap.h"

#include <cstdlib>
#include <sys/mman.h>

namespace vistrell::host {
namespace {

// Blocks of this many bytes or more are mapped pages.
constexpr uint32_t mapped_bytes = 32 * 1024;

void* zeroed_block(uint32_t bytes) {
  if (bytes < mapped_bytes) return std::calloc(bytes == 0 ? 1 : bytes, 1);
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void free_block(void* block, uint32_t bytes) {
  if (bytes < mapped_bytes)
    std::free(block);
  else
    ::munmap(block, bytes);
}

} // namespace

FarHeap::~FarHeap() {
  for (auto& [block, size] : blocks_)
    free_block(block, size);
}

void* FarHeap::allocate(uint32_t bytes) {
  if (budget_ && (in_use_ > *budget_ || *budget_ - in_use_ < bytes)) {
    ++failed_allocations_;
    return nullptr;
  }
  // Filled with zero as fresh memory: bytes a load never writes (the ends
  // of 1-bit rows) then show the same on every run.
  void* block = zeroed_block(bytes);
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
  free_block(it->first, it->second);
  blocks_.erase(it);
}

} // namespace vistrell::host
