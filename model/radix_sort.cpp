/*
 * Sorts 64-bit keys by a chosen range of bits, lowest digit first. Each pass is a stable counting
 * sort into a second array, so the order from earlier passes survives among equal digits.
 */
#include "model/radix_sort.h"

#include <algorithm>
#include <cassert>

namespace {

constexpr unsigned kMaxDigitBits = 12;

}  // namespace

void radixSort(CLargeArray<std::uint64_t>& keys, unsigned significantBits, unsigned lowestBit) {
  assert(lowestBit + significantBits <= 64);
  if (keys.size() < 2 || significantBits == 0) return;
  const unsigned passes = (significantBits + kMaxDigitBits - 1) / kMaxDigitBits;
  // Spreads the bits evenly: 13 bits take two passes of 7, not 12 and 1, which keeps the count
  // table small.
  const unsigned digitBits = (significantBits + passes - 1) / passes;
  const std::size_t buckets = std::size_t{1} << digitBits;
  const std::uint64_t mask = buckets - 1;
  CLargeArray<std::uint64_t> buffer(keys.size());
  std::vector<std::size_t> start(buckets + 1);
  for (unsigned shift = lowestBit; shift < lowestBit + significantBits; shift += digitBits) {
    std::fill(start.begin(), start.end(), 0);
    // Counted one slot up, so that the running sum leaves each bucket's first position in start.
    for (const std::uint64_t key : keys) ++start[((key >> shift) & mask) + 1];
    for (std::size_t b = 1; b <= buckets; ++b) start[b] += start[b - 1];
    for (const std::uint64_t key : keys) buffer[start[(key >> shift) & mask]++] = key;
    keys.swap(buffer);
  }
}
