#include "model/large_array.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void adviseLargeArray(void* block, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
  // Only whole huge pages inside the block can be backed by one; a block of
  // less than two of them may hold none.
  if (bytes < kLargeBlockBytes) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHugePageBytes - 1);
  // Advice only: a kernel without huge pages refuses it, and nothing changes.
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}
