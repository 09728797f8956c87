#include "bench/machine_floors.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <vector>

#include "base/worker_pool.h"
#include "bench/workloads.h"

namespace tabulink_bench {

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kChunk = std::size_t{2} << 20;  // a thread's share at a time
constexpr std::size_t kMemoryProbeBytes = std::size_t{256} << 20;
constexpr std::size_t kFileProbeBytes = std::size_t{64} << 20;
constexpr int kFileTries = 5;

volatile std::size_t sink = 0;

// Writes one byte of every page of `bytes` from `block` (fresh: each write
// is a fault the kernel, and the host, must serve) or every byte (warm: the
// pages are there), on all the pool's threads; answers the seconds.
double touchSeconds(char* block, std::size_t bytes, bool everyByte) {
  const double start = nowSeconds();
  CWorkerPool::process().run(bytes / kChunk, [&](std::size_t c) {
    char* chunk = block + c * kChunk;
    if (everyByte) {
      std::memset(chunk, static_cast<int>(c), kChunk);
    } else {
      for (std::size_t at = 0; at < kChunk; at += kPage) chunk[at] = 1;
    }
  });
  return nowSeconds() - start;
}

// Fresh and warm rates over a block of 4 KiB pages mapped for the probe
// and unmapped after it.
void measureMemory(CMachineFloors& floors) {
  void* mapped = ::mmap(nullptr, kMemoryProbeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return;
  char* block = static_cast<char*>(mapped);
#if defined(MADV_NOHUGEPAGE)
  ::madvise(block, kMemoryProbeBytes, MADV_NOHUGEPAGE);
#endif
  const double fresh = touchSeconds(block, kMemoryProbeBytes, false);
  const double warm = touchSeconds(block, kMemoryProbeBytes, true);
  sink = static_cast<std::size_t>(block[kMemoryProbeBytes / 2]);
  ::munmap(block, kMemoryProbeBytes);
  floors.freshBytesPerSecond = static_cast<double>(kMemoryProbeBytes) / fresh;
  floors.warmBytesPerSecond = static_cast<double>(kMemoryProbeBytes) / warm;
}

// One new file of kFileProbeBytes written with write() in 1 MiB blocks from
// memory in place, timed from its creation to its close; the best of five,
// each file removed before the next. The page cache sometimes serves a new
// file's pages at a fraction of the rate (the fresh-memory cost again): the
// best try is the rate the machine can give.
void measureFile(CMachineFloors& floors, const std::string& folder) {
  std::vector<char> block(std::size_t{1} << 20, 'x');
  const std::string path = folder + "/floor_probe.tmp";
  double best = 0;
  for (int attempt = 0; attempt < kFileTries; ++attempt) {
    const double start = nowSeconds();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < kFileProbeBytes) {
      const ssize_t written = ::write(fd, block.data(), block.size());
      if (written <= 0) break;
      done += static_cast<std::size_t>(written);
    }
    ::close(fd);
    const double seconds = nowSeconds() - start;
    ::unlink(path.c_str());
    if (done == kFileProbeBytes) best = std::max(best, static_cast<double>(done) / seconds);
  }
  floors.fileBytesPerSecond = best;
}

}  // namespace

CMachineFloors measureMachineFloors(const std::string& folder) {
  CMachineFloors floors;
  measureMemory(floors);
  measureFile(floors, folder);
  return floors;
}

double readCeilingSeconds(const std::string& path) {
  const double start = nowSeconds();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::error_code missing;
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path, missing));
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<std::size_t> lines((size + kBlock - 1) / kBlock, 0);
  CWorkerPool::process().run(lines.size(), [&](std::size_t b) {
    thread_local std::vector<char> block(kBlock);
    const ssize_t n = ::pread(fd, block.data(), kBlock, static_cast<off_t>(b * kBlock));
    if (n > 0) lines[b] = static_cast<std::size_t>(std::count(block.data(), block.data() + n, '\n'));
  });
  ::close(fd);
  const double seconds = nowSeconds() - start;
  sink = std::accumulate(lines.begin(), lines.end(), std::size_t{0});
  return seconds;
}

CMemoryMark markMemory() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return {static_cast<std::int64_t>(usage.ru_minflt), heapInUse()};
}

CMemoryTouched memoryTouchedSince(const CMemoryMark& mark) {
  const CMemoryMark now = markMemory();
  CMemoryTouched touched;
  touched.freshBytes = static_cast<double>(std::max<std::int64_t>(0, now.faults - mark.faults)) * kPage;
  touched.keptBytes = now.heap > mark.heap ? static_cast<double>(now.heap - mark.heap) : 0.0;
  return touched;
}

double readAndMemoryFloorSeconds(double fileBytes, double readBytesPerSecond, const CMemoryTouched& touched,
                                 const CMachineFloors& floors) {
  double seconds = readBytesPerSecond > 0 ? fileBytes / readBytesPerSecond : 0;
  if (floors.freshBytesPerSecond > 0) seconds += touched.freshBytes / floors.freshBytesPerSecond;
  const double warm = std::max(0.0, touched.keptBytes - touched.freshBytes);
  if (floors.warmBytesPerSecond > 0) seconds += warm / floors.warmBytesPerSecond;
  return seconds;
}

}  // namespace tabulink_bench
