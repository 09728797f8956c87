#pragma once

#include <cstdint>

#include "base/large_array.h"

class CWorkerPool;

// Sorts `keys` ascending by their bits from `lowestBit` up, when no key has a
// bit set at lowestBit + significantBits or above; keys equal in those bits
// keep their order (bits below `lowestBit` ride along unsorted). A
// least-significant-digit radix sort in as few passes of at most twelve bits
// as cover those bits. Linear in the keys, and each pass scatters into few
// enough places to stay in cache, where a comparison sort of millions of keys
// would cost several times as much.
void radixSort(CLargeArray<std::uint64_t>& keys, unsigned significantBits, unsigned lowestBit = 0);
// The same with the caller's scratch space of at least keys.size() words,
// whatever they hold; they hold nothing useful afterwards.
// With `pool`, a large sort shares each pass among the pool's threads, each
// counting and placing a stretch of the keys; the keys come out the same.
void radixSort(CLargeArray<std::uint64_t>& keys, unsigned significantBits, unsigned lowestBit, std::uint64_t* scratch,
               CWorkerPool* pool = nullptr);
