#include "base/radix_sort.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "base/worker_pool.h"

namespace {

constexpr unsigned kMaxDigitBits = 12;

// Whether the keys are in order already, as the cells of a table grouped by
// its first column are: one pass, which stops at the first key out of order.
bool inOrder(const CLargeArray<std::uint64_t>& keys, unsigned lowestBit) noexcept {
  return std::is_sorted(keys.begin(), keys.end(),
                        [lowestBit](std::uint64_t a, std::uint64_t b) { return (a >> lowestBit) < (b >> lowestBit); });
}

// The passes themselves, for keys not yet in order.
void sortPasses(CLargeArray<std::uint64_t>& keys, unsigned significantBits, unsigned lowestBit,
                std::uint64_t* scratch) {
  assert(lowestBit + significantBits <= 64);
  const unsigned passes = (significantBits + kMaxDigitBits - 1) / kMaxDigitBits;
  const unsigned digitBits = (significantBits + passes - 1) / passes;
  const std::size_t buckets = std::size_t{1} << digitBits;
  const std::uint64_t mask = buckets - 1;
  std::vector<std::size_t> start(buckets + 1);
  std::uint64_t* from = keys.data();
  std::uint64_t* to = scratch;
  const std::size_t count = keys.size();
  for (unsigned shift = lowestBit; shift < lowestBit + significantBits; shift += digitBits) {
    std::fill(start.begin(), start.end(), 0);
    for (std::size_t i = 0; i < count; ++i) ++start[((from[i] >> shift) & mask) + 1];
    for (std::size_t b = 1; b <= buckets; ++b) start[b] += start[b - 1];
    for (std::size_t i = 0; i < count; ++i) to[start[(from[i] >> shift) & mask]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys.data()) std::copy(from, from + count, keys.data());
}

// Below this many keys a sort is not shared: handing out the passes would
// cost more than they take.
constexpr std::size_t kSharedSortKeys = std::size_t{1} << 18;

// sortPasses with each pass's counting and placing shared among the pool's
// threads: stretch s of the keys places its keys of each digit after those
// of all smaller digits and after those of the same digit in stretches
// before it, as one pass over all of them would.
void sharedSortPasses(CLargeArray<std::uint64_t>& keys, unsigned significantBits, unsigned lowestBit,
                      std::uint64_t* scratch, CWorkerPool& pool) {
  assert(lowestBit + significantBits <= 64);
  const unsigned passes = (significantBits + kMaxDigitBits - 1) / kMaxDigitBits;
  const unsigned digitBits = (significantBits + passes - 1) / passes;
  const std::size_t buckets = std::size_t{1} << digitBits;
  const std::uint64_t mask = buckets - 1;
  const std::size_t count = keys.size();
  const std::size_t stretches = pool.threadCount();
  const std::size_t length = (count + stretches - 1) / stretches;
  std::vector<std::size_t> start(stretches * buckets);
  std::uint64_t* from = keys.data();
  std::uint64_t* to = scratch;
  for (unsigned shift = lowestBit; shift < lowestBit + significantBits; shift += digitBits) {
    pool.run(stretches, [&](std::size_t s) {
      std::size_t* const counts = start.data() + s * buckets;
      std::fill(counts, counts + buckets, 0);
      const std::size_t end = std::min(count, (s + 1) * length);
      for (std::size_t i = s * length; i < end; ++i) ++counts[(from[i] >> shift) & mask];
    });
    std::size_t at = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
      for (std::size_t s = 0; s < stretches; ++s) {
        const std::size_t n = start[s * buckets + b];
        start[s * buckets + b] = at;
        at += n;
      }
    }
    pool.run(stretches, [&](std::size_t s) {
      std::size_t* const places = start.data() + s * buckets;
      const std::size_t end = std::min(count, (s + 1) * length);
      for (std::size_t i = s * length; i < end; ++i) to[places[(from[i] >> shift) & mask]++] = from[i];
    });
    std::swap(from, to);
  }
  if (from != keys.data()) {
    pool.forRanges(count, kSharedSortKeys / 4, [&](std::size_t begin, std::size_t end) {
      std::copy(from + begin, from + end, keys.data() + begin);
    });
  }
}

}  // namespace

void radixSort(CLargeArray<std::uint64_t>& keys, unsigned significantBits, unsigned lowestBit) {
  if (keys.size() < 2 || significantBits == 0 || inOrder(keys, lowestBit)) return;
  // Left uninitialised: the first pass writes every word.
  const CLargeBlock scratch(keys.size() * sizeof(std::uint64_t));
  sortPasses(keys, significantBits, lowestBit, reinterpret_cast<std::uint64_t*>(scratch.get()));
}

void radixSort(CLargeArray<std::uint64_t>& keys, unsigned significantBits, unsigned lowestBit, std::uint64_t* scratch,
               CWorkerPool* pool) {
  if (keys.size() < 2 || significantBits == 0 || inOrder(keys, lowestBit)) return;
  if (pool != nullptr && pool->threadCount() > 1 && keys.size() >= kSharedSortKeys) {
    return sharedSortPasses(keys, significantBits, lowestBit, scratch, *pool);
  }
  sortPasses(keys, significantBits, lowestBit, scratch);
}
