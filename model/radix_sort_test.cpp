/*
 * Checks radixSort against std::sort on random keys of several widths, and on arrays too short to
 * need sorting.
 */
#include "model/radix_sort.h"

#include <algorithm>
#include <random>

#include "model/test_support.h"

TEST(RadixSort, SortsLikeStdSortForEveryWidth) {
  std::mt19937_64 random(3);
  // 12 and 13, and 24 and 25, lie either side of a step in the number of passes.
  for (const unsigned bits : {1u, 7u, 12u, 13u, 24u, 25u, 34u, 40u, 63u, 64u}) {
    SCOPED_TRACE(bits);
    CLargeArray<std::uint64_t> keys(5000);
    // Width 64 goes apart, since shifting a 64-bit one by 64 is undefined.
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
