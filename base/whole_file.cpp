#include "base/whole_file.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#include "base/file_system.h"
#include "base/large_array.h"
#include "base/worker_pool.h"

namespace {

// Blocks of this size go to the threads: the kernel copies a block from the
// page cache, and a thread faults in the fresh memory it lands in.
constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
// Files of this size or more have their pages dropped on the threads.
constexpr std::size_t kReleasedOnThreads = std::size_t{16} << 20;

}  // namespace

void CWholeFileRelease::operator()(char* bytes) const noexcept {
  const std::size_t page = fileSystem().pageBytes();
  const bool wholePages = page > 0 && (page & (page - 1)) == 0;
  // A process that keeps its freed memory wants these pages again, in place.
  if (bytes != nullptr && size >= kReleasedOnThreads && pool != nullptr && pool->threadCount() > 1 && wholePages &&
      !freedMemoryKept()) {
    // Only whole pages inside the block: the allocator's own bookkeeping
    // before and after it stays as it was.
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + size) & ~(page - 1);
    try {
      pool->forRanges(last - first, kBlockBytes, [&](std::size_t from, std::size_t to) {
        ::madvise(reinterpret_cast<void*>(first + from), to - from, MADV_DONTNEED);
      });
    } catch (...) {
      // Then the allocator gives them all back below.
    }
  }
  delete[] bytes;
}

std::optional<CWholeFile> readWholeFile(const std::string& path, std::size_t leastBytes, CWorkerPool& pool) {
  IFileSystem& files = fileSystem();
  const int file = files.openForReading(path);
  if (file < 0) return std::nullopt;
  const std::optional<std::uint64_t> size = files.regularFileSize(file);
  if (!size || *size < leastBytes) {
    files.close(file);
    return std::nullopt;
  }
  CWholeFile whole;
  whole.size = static_cast<std::size_t>(*size);
  // Too large to hold is one more file the stream reads instead.
  whole.bytes = std::unique_ptr<char[], CWholeFileRelease>(new (std::nothrow) char[whole.size],
                                                           CWholeFileRelease{whole.size, &pool});
  if (!whole.bytes) {
    files.close(file);
    return std::nullopt;
  }
  std::atomic<bool> failed{false};
  pool.run((whole.size + kBlockBytes - 1) / kBlockBytes, [&](std::size_t block) {
    std::size_t done = block * kBlockBytes;
    const std::size_t end = std::min(whole.size, done + kBlockBytes);
    while (done < end && !failed.load(std::memory_order_relaxed)) {
      const std::int64_t count = files.readAt(file, whole.bytes.get() + done, end - done, done);
      if (count <= 0) {
        failed = true;  // an error, or a file cut short while read
        break;
      }
      done += static_cast<std::size_t>(count);
    }
  });
  files.close(file);
  if (failed) return std::nullopt;
  return whole;
}
