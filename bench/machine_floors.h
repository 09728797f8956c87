#pragma once

// The machine's own limits, measured by small probes in the same run as the
// work they bound, so that a row's time can be read as a multiple of what
// the machine allows it just then (the method is in bench/README.md).

#include <cstdint>
#include <string>

namespace tabulink_bench {

struct CMachineFloors {
  double freshBytesPerSecond = 0;  // anonymous 4 KiB pages first written, on all the pool's threads
  double warmBytesPerSecond = 0;   // the same pages written again, on all the pool's threads
  double fileBytesPerSecond = 0;   // one new file written to the page cache, best of five
};

// Runs the three probes, the file's in `folder`.
CMachineFloors measureMachineFloors(const std::string& folder);

// Seconds to read the file at `path` on all the pool's threads (pread of
// 1 MiB blocks at their places, line feeds counted so that every byte is
// looked at): the read ceiling; negative when it cannot be opened.
double readCeilingSeconds(const std::string& path);

// Memory a piece of work touched, read around it: the pages it faulted in
// (its fresh memory; a huge page counts as one page) and the growth of the
// heap in use (what it kept, 0 when the heap shrank).
struct CMemoryMark {
  std::int64_t faults = 0;
  std::uint64_t heap = 0;
};
struct CMemoryTouched {
  double freshBytes = 0;
  double keptBytes = 0;
};
CMemoryMark markMemory();
CMemoryTouched memoryTouchedSince(const CMemoryMark& mark);

// The least time the machine needs to read `fileBytes` at `readBytesPerSecond`
// and write the memory `touched`: its fresh pages at the fresh rate, and what
// else it kept at the warm rate.
double readAndMemoryFloorSeconds(double fileBytes, double readBytesPerSecond, const CMemoryTouched& touched,
                                 const CMachineFloors& floors);

}  // namespace tabulink_bench
