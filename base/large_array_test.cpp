#include "base/large_array.h"

#include "base/test_support.h"
#include "base/worker_pool.h"

// Populating a block that is already partly written, from an offset that is
// not on a page, changes no byte of it.
TEST(LargeArray, PopulatingKeepsWhatTheBlockHolds) {
  const std::size_t bytes = 6 * kPopulateStepBytes + 12345;
  CLargeBlock block(bytes + 100);
  char* start = block.get() + 100;
  for (std::size_t i = 0; i < bytes; i += 4093) start[i] = static_cast<char>(i % 251 + 1);
  CWorkerPool pool(4);
  populateLargeArray(start, bytes, pool);
  for (std::size_t i = 0; i < bytes; i += 4093) ASSERT_EQ(start[i], static_cast<char>(i % 251 + 1)) << "at " << i;
}
