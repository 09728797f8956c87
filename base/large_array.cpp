#include "base/large_array.h"

#include <atomic>
#include <climits>
#include <cstdint>

#include "base/worker_pool.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::atomic<bool> memoryKept{false};
std::atomic<CWorkerPool*> populatingPool{nullptr};

constexpr std::uintptr_t kPageBytes = 4096;

}  // namespace

void populateLargeArray(void* block, std::size_t bytes, CWorkerPool& pool) noexcept {
#if defined(MADV_POPULATE_WRITE)
  if (bytes < kLargeBlockBytes) return;
  // Only whole pages inside the block: the allocator's bookkeeping around it
  // is its own.
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kPageBytes - 1) & ~(kPageBytes - 1);
  const std::uintptr_t last = (start + bytes) & ~(kPageBytes - 1);
  if (first >= last) return;
  std::atomic<bool> unsupported{false};
  try {
    pool.forRanges(last - first, kPopulateStepBytes, [&](std::size_t from, std::size_t to) {
      if (unsupported.load(std::memory_order_relaxed)) return;
      if (madvise(reinterpret_cast<void*>(first + from), to - from, MADV_POPULATE_WRITE) != 0) unsupported = true;
    });
  } catch (...) {
    // No thread to be had: the block is faulted as it is filled.
  }
#else
  (void)block;
  (void)bytes;
  (void)pool;
#endif
}

void populateLargeArray(void* block, std::size_t bytes) noexcept {
  if (CWorkerPool* pool = populatingPool.load(std::memory_order_relaxed)) populateLargeArray(block, bytes, *pool);
}

void populateLargeArraysOn(CWorkerPool& pool) noexcept { populatingPool.store(&pool, std::memory_order_relaxed); }

void keepFreedMemory() noexcept {
#if defined(__GLIBC__)
  // No block of its own mapping, which would go back to the system when
  // freed, and no trimming of the heap's top below 2 GiB.
  if (mallopt(M_MMAP_MAX, 0) == 1 && mallopt(M_TRIM_THRESHOLD, INT_MAX) == 1) memoryKept = true;
#endif
}

bool freedMemoryKept() noexcept { return memoryKept.load(std::memory_order_relaxed); }
