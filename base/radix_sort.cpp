#include "base/radix_sort.h"

#include <algorithm>
#include <cassert>
#include <vector>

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

}  // namespace

void radixSort(CLargeArray<std::uint64_t>& keys, unsigned significantBits, unsigned lowestBit) {
  if (keys.size() < 2 || significantBits == 0 || inOrder(keys, lowestBit)) return;
  // Left uninitialised: the first pass writes every word.
  const CLargeBlock scratch(keys.size() * sizeof(std::uint64_t));
  sortPasses(keys, significantBits, lowestBit, reinterpret_cast<std::uint64_t*>(scratch.get()));
}

void radixSort(CLargeArray<std::uint64_t>& keys, unsigned significantBits, unsigned lowestBit, std::uint64_t* scratch) {
  if (keys.size() < 2 || significantBits == 0 || inOrder(keys, lowestBit)) return;
  sortPasses(keys, significantBits, lowestBit, scratch);
}
