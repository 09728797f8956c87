/*
 * Bounds how many bytes an input that can be read only once may supply, and reads it block by
 * block under that bound. The limit is one process-wide atomic, where 0 stands for the default
 * worked out from free memory. Each read fetches the limit once at its start, so a later change
 * does not affect a read under way.
 */
#include "base/stream_budget.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <vector>

#include "base/file_system.h"
#include "base/nsp_exception.h"
#include "base/text.h"

namespace {

constexpr std::uint64_t kLeastLimit = std::uint64_t{1} << 30;
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// 0: none set.
std::atomic<std::uint64_t> setLimit{0};

std::uint64_t halfTheFreeMemory() { return fileSystem().freeMemoryBytes() / 2; }

}  // namespace

std::uint64_t streamByteLimit() {
  // Loaded once, so the value tested is the value returned even if another thread sets it
  // meanwhile.
  const std::uint64_t set = setLimit.load(std::memory_order_relaxed);
  // With 6 GiB free the default is 3 GiB; with 1 GiB free it stays at 1 GiB.
  return set != 0 ? set : std::max(kLeastLimit, halfTheFreeMemory());
}

void setStreamByteLimit(std::optional<std::uint64_t> bytes) {
  // An explicit 0 therefore also restores the default.
  setLimit.store(bytes.value_or(0), std::memory_order_relaxed);
}

bool readsOnlyOnce(const std::string& path) {
  if (path == "-") return true;
  std::error_code unknown;
  // Follows symbolic links, so a link to a pipe counts as a pipe.
  const std::filesystem::file_status status = std::filesystem::status(path, unknown);
  if (unknown) return false;
  return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}

bool readStreamWithinLimit(int file, std::string_view name,
                           const std::function<void(const char* bytes, std::size_t size)>& take) {
  const std::uint64_t limit = streamByteLimit();
  std::vector<char> block(kBlockBytes);
  std::uint64_t total = 0;
  for (;;) {
    // One byte past the limit is enough to know it is passed.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), limit - total + 1));
    const std::int64_t count = fileSystem().read(file, block.data(), wanted);
    if (count < 0) return false;
    if (count == 0) return true;
    total += static_cast<std::uint64_t>(count);
    // Checked before the block is handed on, so `take` never gets bytes past the limit, though it
    // may already have had earlier blocks. With a limit of 10, an input of exactly 10 bytes passes
    // and the 11th byte raises.
    if (total > limit) {
      throw nsp_exception(std::string(name) + " is larger than " + intToText(static_cast<std::int64_t>(limit)) +
                          " bytes; save it to a file or raise --max-input-bytes");
    }
    take(block.data(), static_cast<std::size_t>(count));
  }
}
