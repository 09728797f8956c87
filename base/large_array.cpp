#include "base/large_array.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// The whole huge pages inside `bytes` from `block`: [first, last).
struct CHugePageSpan {
  std::uintptr_t first;
  std::uintptr_t last;

  CHugePageSpan(const void* block, std::size_t bytes) noexcept {
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    first = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    last = (start + bytes) & ~(kHugePageBytes - 1);
  }
  std::size_t pages() const noexcept { return first < last ? (last - first) / kHugePageBytes : 0; }
  void* page(std::size_t index) const noexcept { return reinterpret_cast<void*>(first + index * kHugePageBytes); }
};

#if defined(MADV_POPULATE_WRITE)
// Four threads fault fresh memory about four times as fast as one; beyond
// that they mostly wait for each other in the kernel (and in the host).
constexpr unsigned kPopulatingThreads = 4;

// Populates pages of `span` until none is left, taking the next from `next`.
void populatePages(const CHugePageSpan& span, std::atomic<std::size_t>& next) noexcept {
  for (std::size_t page; (page = next.fetch_add(1, std::memory_order_relaxed)) < span.pages();) {
    if (madvise(span.page(page), kHugePageBytes, MADV_POPULATE_WRITE) != 0) return;  // unsupported: faults as usual
  }
}
#endif

}  // namespace

void adviseLargeArray(void* block, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
  // Only whole huge pages inside the block can be backed by one; a block of
  // less than two of them may hold none.
  if (bytes < kLargeBlockBytes) return;
  const CHugePageSpan span(block, bytes);
  // Advice only: a kernel without huge pages refuses it, and nothing changes.
  if (span.pages() > 0) madvise(span.page(0), span.last - span.first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

void populateLargeArray(void* block, std::size_t bytes) noexcept {
#if defined(MADV_POPULATE_WRITE)
  if (bytes < kLargeBlockBytes) return;
  const CHugePageSpan span(block, bytes);
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, kPopulatingThreads);
  std::atomic<std::size_t> next{0};
  std::thread helpers[kPopulatingThreads - 1];
  for (unsigned i = 0; i + 1 < threads && i + 1 < span.pages(); ++i) {
    try {
      helpers[i] = std::thread([&span, &next] { populatePages(span, next); });
    } catch (...) {
      break;  // no thread to be had: fewer do it
    }
  }
  populatePages(span, next);
  for (std::thread& helper : helpers) {
    if (helper.joinable()) helper.join();
  }
#else
  (void)block;
  (void)bytes;
#endif
}
