#include "app/cli/standard_input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/nsp_exception.h"
#include "base/stream_budget.h"
#include "base/text.h"

namespace {

constexpr std::size_t kHeadBytes = 4096;

bool writeAll(int file, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t count = ::write(file, bytes, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

[[noreturn]] void raiseUnreadable(const std::string& given) {
  throw nsp_exception(given == "-" ? std::string("Could not read standard input") : std::string(kCouldNotOpenText));
}

}  // namespace

CStandardInputFile::CStandardInputFile(const std::string& given) {
  // Redirected from a file at its start: that file is read as it is.
  struct stat status {};
  if (given == "-" && ::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode) && ::lseek(STDIN_FILENO, 0, SEEK_CUR) == 0) {
    path_ = "/dev/stdin";
    std::vector<char> head(kHeadBytes);
    const ssize_t count = ::pread(STDIN_FILENO, head.data(), head.size(), 0);
    if (count < 0) raiseUnreadable(given);
    head_.assign(head.data(), static_cast<std::size_t>(count));
    return;
  }
  // A file in memory where the system has one; else a temporary file.
#ifdef MFD_CLOEXEC
  file_ = ::memfd_create("tabulink-standard-input", MFD_CLOEXEC);
  if (file_ >= 0) path_ = "/proc/self/fd/" + std::to_string(file_);
#endif
  if (file_ < 0) {
    std::error_code failed;
    std::string name = (std::filesystem::temp_directory_path(failed) / "tabulink-input-XXXXXX").string();
    file_ = ::mkstemp(name.data());
    if (file_ < 0) raiseUnreadable(given);
    path_ = name;
    removeAtEnd_ = true;
  }
  try {
    copyInput(given);
  } catch (...) {
    release();
    throw;
  }
}

void CStandardInputFile::copyInput(const std::string& given) {
  const bool standardInput = given == "-";
  const int from = standardInput ? STDIN_FILENO : ::open(given.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) raiseUnreadable(given);
  bool read = false;
  try {
    read = readStreamWithinLimit(from, given, [&](const char* bytes, std::size_t size) {
      if (head_.size() < kHeadBytes) head_.append(bytes, std::min(size, kHeadBytes - head_.size()));
      if (!writeAll(file_, bytes, size)) raiseUnreadable(given);
    });
  } catch (...) {
    if (!standardInput) ::close(from);
    throw;
  }
  if (!standardInput) ::close(from);
  if (!read) raiseUnreadable(given);
}

CStandardInputFile::~CStandardInputFile() { release(); }

void CStandardInputFile::release() noexcept {
  if (file_ >= 0) ::close(file_);
  if (removeAtEnd_) ::unlink(path_.c_str());
  file_ = -1;
  removeAtEnd_ = false;
}
