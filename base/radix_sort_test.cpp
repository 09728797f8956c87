#include "base/radix_sort.h"

#include <algorithm>
#include <random>

#include "base/test_support.h"
#include "base/worker_pool.h"

TEST(RadixSort, SortsLikeStdSortForEveryWidth) {
  std::mt19937_64 random(3);
  for (const unsigned bits : {1u, 7u, 12u, 13u, 24u, 25u, 34u, 40u, 63u, 64u}) {
    SCOPED_TRACE(bits);
    CLargeArray<std::uint64_t> keys(5000);
    for (std::uint64_t& key : keys) key = bits == 64 ? random() : random() & ((std::uint64_t{1} << bits) - 1);
    CLargeArray<std::uint64_t> expected = keys;
    std::sort(expected.begin(), expected.end());
    radixSort(keys, bits);
    EXPECT_EQ(keys, expected);
  }
}

TEST(RadixSort, EmptyAndSingleKeysStay) {
  CLargeArray<std::uint64_t> none;
  radixSort(none, 10);
  EXPECT_TRUE(none.empty());
  CLargeArray<std::uint64_t> one{5};
  radixSort(one, 3);
  EXPECT_EQ(one, CLargeArray<std::uint64_t>{5});
}

// Keys already in order by the sorted bits stay exactly as they are, bits
// below included; one key out of order at the very end is still sorted in.
TEST(RadixSort, KeysInOrderStayAsTheyAre) {
  CLargeArray<std::uint64_t> keys;
  for (std::uint64_t i = 0; i < 3000; ++i) keys.push_back((i / 3) << 8 | (255 - i % 256));
  const CLargeArray<std::uint64_t> before = keys;
  radixSort(keys, 12, 8);
  EXPECT_EQ(keys, before);
  keys.push_back(0x1FF);
  CLargeArray<std::uint64_t> expected = keys;
  std::stable_sort(expected.begin(), expected.end(), [](std::uint64_t a, std::uint64_t b) { return a >> 8 < b >> 8; });
  radixSort(keys, 12, 8);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(keys[6], 0x1FFu);
}

// A sort shared among a pool's threads gives the keys of one thread's sort,
// equal keys (by the sorted bits) in their order too, whatever the threads.
TEST(RadixSort, SharedAmongThreadsSortsAsOneThread) {
  std::mt19937_64 random(5);
  CLargeArray<std::uint64_t> keys(300000);
  for (std::uint64_t& key : keys) key = random() & ((std::uint64_t{1} << 30) - 1);
  CLargeArray<std::uint64_t> expected = keys;
  std::stable_sort(expected.begin(), expected.end(), [](std::uint64_t a, std::uint64_t b) { return a >> 4 < b >> 4; });
  for (const unsigned threads : {2u, 3u, 16u}) {
    SCOPED_TRACE(threads);
    CWorkerPool pool(threads);
    CLargeArray<std::uint64_t> sorted = keys;
    CLargeArray<std::uint64_t> scratch(sorted.size());
    radixSort(sorted, 26, 4, scratch.data(), &pool);
    EXPECT_EQ(sorted, expected);
  }
}
