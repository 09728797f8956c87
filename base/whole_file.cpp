#include "base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "base/worker_pool.h"

namespace {

// Blocks of this size go to the threads: the kernel copies a block from the
// page cache, and a thread faults in the fresh memory it lands in.
constexpr std::size_t kBlockBytes = std::size_t{4} << 20;

}  // namespace

std::optional<CWholeFile> readWholeFile(const std::string& path, std::size_t leastBytes) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
      static_cast<std::size_t>(status.st_size) < leastBytes) {
    ::close(file);
    return std::nullopt;
  }
  CWholeFile whole;
  whole.size = static_cast<std::size_t>(status.st_size);
  // Too large to hold is one more file the stream reads instead.
  whole.bytes.reset(new (std::nothrow) char[whole.size]);
  if (!whole.bytes) {
    ::close(file);
    return std::nullopt;
  }
  std::atomic<bool> failed{false};
  CWorkerPool::current().run((whole.size + kBlockBytes - 1) / kBlockBytes, [&](std::size_t block) {
    std::size_t done = block * kBlockBytes;
    const std::size_t end = std::min(whole.size, done + kBlockBytes);
    while (done < end && !failed.load(std::memory_order_relaxed)) {
      const ssize_t count = ::pread(file, whole.bytes.get() + done, end - done, static_cast<off_t>(done));
      if (count <= 0) {
        failed = true;  // an error, or a file cut short while read
        break;
      }
      done += static_cast<std::size_t>(count);
    }
  });
  ::close(file);
  if (failed) return std::nullopt;
  return whole;
}
