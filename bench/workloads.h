#pragma once

// The workloads that Tabulink and the peer tools are timed on, generated with
// a fixed seed into dataDir() the first time they are asked for. A file is
// written under a temporary name and renamed once complete, so a file that
// exists is whole; the names carry a version, so a change of the generator
// never meets an old file.
//
// Every table is `source,target` rows of names "n" + digits; a given seed and
// size always give the same bytes.

#include <cstdint>
#include <string>

namespace tabulink_bench {

struct CTableWorkload {
  std::string path;        // the comma-separated table, header line first
  std::int64_t rows = 0;   // rows after the header
  std::int64_t names = 0;  // distinct names over both columns
};

// T1: 1,000,000 rows between 100,000 names, drawn uniformly.
const CTableWorkload& tableT1();
// T1-big: 10,000,000 rows between 1,000,000 names, drawn uniformly.
const CTableWorkload& tableT1Big();
// The T1-big edges as "source target" lines without a header, for readers of
// plain edge lists.
const std::string& edgeListT1Big();
// T2: 1,000,000 rows from one source to 1,000,000 distinct targets in random
// order.
const CTableWorkload& tableT2();
// D1: the T1 edges as a DL EDGELIST1 file with embedded labels.
const std::string& dlD1();

// Reads the whole file once, so that the timed reads find it in the page
// cache; answers its size in bytes.
std::uint64_t warmFile(const std::string& path);

// Seconds since an arbitrary start, monotonic.
double nowSeconds();

// Bytes of heap in use, the allocator's own overhead included.
std::uint64_t heapInUse();

}  // namespace tabulink_bench
