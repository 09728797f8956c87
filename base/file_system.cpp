#include "base/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/failing_file_system.h"

namespace {

// The bytes of `pages` pages of the machine's memory (_SC_PHYS_PAGES or
// _SC_AVPHYS_PAGES); 0 when the system does not say.
std::uint64_t pagesOf(int pages) {
  const long count = ::sysconf(pages);
  const long bytes = ::sysconf(_SC_PAGESIZE);
  if (count <= 0 || bytes <= 0) return 0;
  return static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(bytes);
}

class CPosixFileSystem final : public IFileSystem {
public:
  int openForReading(const std::string& path) override { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

  std::optional<std::uint64_t> regularFileSize(int file) override {
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
  }

  void close(int file) override { ::close(file); }

  std::int64_t read(int file, char* into, std::size_t count) override {
    for (;;) {
      const ssize_t n = ::read(file, into, count);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  std::int64_t readAt(int file, char* into, std::size_t count, std::uint64_t offset) override {
    for (;;) {
      const ssize_t n = ::pread(file, into, count, static_cast<off_t>(offset));
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  bool write(int file, const char* from, std::size_t count) override {
    while (count > 0) {
      const ssize_t n = ::write(file, from, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      from += n;
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool writeAt(int file, const char* from, std::size_t count, std::uint64_t offset) override {
    while (count > 0) {
      const ssize_t n = ::pwrite(file, from, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      from += n;
      count -= static_cast<std::size_t>(n);
      offset += static_cast<std::uint64_t>(n);
    }
    return true;
  }

  std::optional<std::uint64_t> position(int file) override {
    const off_t at = ::lseek(file, 0, SEEK_CUR);
    if (at < 0) return std::nullopt;
    return static_cast<std::uint64_t>(at);
  }

  bool seek(int file, std::uint64_t offset) override {
    return ::lseek(file, static_cast<off_t>(offset), SEEK_SET) >= 0;
  }

  bool sync(int file) override { return ::fsync(file) == 0; }

  std::uint64_t physicalMemoryBytes() override { return pagesOf(_SC_PHYS_PAGES); }
  std::uint64_t freeMemoryBytes() override { return pagesOf(_SC_AVPHYS_PAGES); }

  std::size_t pageBytes() override {
    const long bytes = ::sysconf(_SC_PAGESIZE);
    return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
  }
};

}  // namespace

IFileSystem& posixFileSystem() {
  static CPosixFileSystem posix;
  return posix;
}

IFileSystem& fileSystem() {
  IFileSystem* failing = CFailingFileSystem::inForce();
  return failing != nullptr ? *failing : posixFileSystem();
}
