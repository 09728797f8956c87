/*
 * Carries out file operations as POSIX and Linux calls on descriptors and paths, and reports
 * failure by -1, false or an empty result rather than by exceptions of its own. The class holds no
 * state, so one instance serves the whole process; a file's position belongs to the system's open
 * file. fileSystem() chooses at each call between that instance and a failing one a test has put
 * in force. Where the system's headers lack a Linux feature, the operation is still there but
 * reports failure.
 */
#include "base/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/failing_file_system.h"

namespace {

// The bytes of `pages` pages of the machine's memory (_SC_PHYS_PAGES or
// _SC_AVPHYS_PAGES); 0 when the system does not say.
std::uint64_t pagesOf(int pages) {
  const long count = ::sysconf(pages);
  const long bytes = ::sysconf(_SC_PAGESIZE);
  // sysconf() gives -1 for what it does not know. Both factors are widened before they are
  // multiplied: 262144 pages of 4096 bytes make 1 GiB.
  if (count <= 0 || bytes <= 0) return 0;
  return static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(bytes);
}

class CPosixFileSystem final : public IFileSystem {
public:
  int openForReading(const std::string& path) override { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

  std::optional<std::uint64_t> regularFileSize(int file) override {
    struct stat status {};
    // A folder or a pipe may be open as well, but its st_size is no count of bytes to read.
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
  }

  // A close interrupted by a signal has still closed the file.
  bool close(int file) override { return ::close(file) == 0 || errno == EINTR; }

  std::int64_t read(int file, char* into, std::size_t count) override {
    for (;;) {
      const ssize_t n = ::read(file, into, count);
      // Only a read interrupted before it got anything is tried again. A short count is handed on
      // as it is, so a caller that needs more has to ask again.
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
      // The system may take fewer bytes than offered: of 10 it takes 4, and the loop goes on with
      // the other 6. A result of 0 counts as failure, as the loop might otherwise never end. What
      // was written before a failure stays in the file.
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
      // pwrite() does not move the file's position, so the offset has to advance with the bytes.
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

  std::optional<Status> status(const std::string& path) override {
    struct stat found {};
    // stat() follows links, so a link whose target is missing gives nothing, though the link
    // itself exists.
    if (::stat(path.c_str(), &found) != 0) return std::nullopt;
    Status status;
    if (S_ISREG(found.st_mode)) {
      status.kind = Kind::Regular;
    } else if (S_ISDIR(found.st_mode)) {
      status.kind = Kind::Folder;
    } else if (S_ISFIFO(found.st_mode) || S_ISCHR(found.st_mode)) {
      status.kind = Kind::Stream;
    }
    // Sockets and block devices match none of the kinds above and stay Other.
    status.size = found.st_size > 0 ? static_cast<std::uint64_t>(found.st_size) : 0;
    // Drops the file's type and keeps the permission bits with set-user-ID, set-group-ID and
    // sticky: 0100640 becomes 0640.
    status.permissions = static_cast<unsigned>(found.st_mode & 07777);
    return status;
  }

  std::optional<std::string> linkTarget(const std::string& path) override {
    struct stat found {};
    if (::lstat(path.c_str(), &found) != 0 || !S_ISLNK(found.st_mode)) return std::nullopt;
    // One byte more than the link should need, as readlink() cuts a long text without saying so. A
    // link of 5 characters gets 6 bytes; if all 6 come back filled, the link has changed since
    // lstat() and may be cut, so it counts as unreadable. Some links, as in /proc, report a size
    // of 0 and get 256 bytes.
    std::string link(static_cast<std::size_t>(found.st_size > 0 ? found.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) return std::string();
    link.resize(static_cast<std::size_t>(length));
    return link;
  }

  std::vector<std::string> namesIn(const std::string& folder) override {
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name = entry->d_name;
      // The view lasts only until the next readdir(), so the name is copied. Names come in the
      // system's order, unsorted.
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
  }

  int createUnnamed(const std::string& folder, unsigned permissions) override {
#ifdef O_TMPFILE
    // Without O_EXCL, which would forbid nameUnnamed() from giving the file a name later.
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(permissions));
#else
    (void)folder;
    (void)permissions;
    errno = EOPNOTSUPP;
    return -1;
#endif
  }

  int createNew(const std::string& path, unsigned permissions) override {
    // O_EXCL makes the check and the creation one step, so of two processes only one gets the
    // name. The umask still cuts the permissions; setPermissions() does not have that limit.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(permissions));
  }

  // Neither creates nor truncates: the old bytes stay until they are overwritten.
  int openForWriting(const std::string& path) override { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC); }

  int createInMemory(const char* name) override {
#ifdef MFD_CLOEXEC
    return ::memfd_create(name, MFD_CLOEXEC);
#else
    (void)name;
    errno = EOPNOTSUPP;
    return -1;
#endif
  }

  // Closing the duplicate leaves standard output itself open, but the two share one position.
  int duplicateStandardOutput() override { return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0); }

  bool setPermissions(int file, unsigned permissions) override {
    return ::fchmod(file, static_cast<mode_t>(permissions)) == 0;
  }

  bool mayCreateIn(const std::string& folder) override { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

  // Through the process's own view of its files first, which needs no
  // privilege; then by the descriptor itself.
  bool nameUnnamed(int file, const std::string& path) override {
    // File 7 is reached as /proc/self/fd/7, itself a symbolic link; AT_SYMLINK_FOLLOW makes the
    // new name one for the file rather than for that link. linkat() never replaces a name already
    // there.
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
#ifdef AT_EMPTY_PATH
    return ::linkat(file, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
#else
    return false;
#endif
  }

  bool link(const std::string& existing, const std::string& path) override {
    return ::link(existing.c_str(), path.c_str()) == 0;
  }

  bool rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  bool exchange(const std::string& first, const std::string& second) override {
#if defined(RENAME_EXCHANGE)
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
#else
    (void)first;
    (void)second;
    return false;
#endif
  }

  // Drops the name alone: the bytes last while another name or an open descriptor holds them.
  bool remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  bool syncFolder(const std::string& folder) override {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // EINVAL means that this file system does not sync folders, which counts as done. The result
    // is settled before the close, which could change errno.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
  }

  std::uint64_t physicalMemoryBytes() override { return pagesOf(_SC_PHYS_PAGES); }
  std::uint64_t freeMemoryBytes() override { return pagesOf(_SC_AVPHYS_PAGES); }

  std::size_t pageBytes() override {
    const long bytes = ::sysconf(_SC_PAGESIZE);
    return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
  }
};

}  // namespace

// Made at the first call, so it can be used while other static objects are still being set up.
IFileSystem& posixFileSystem() {
  static CPosixFileSystem posix;
  return posix;
}

// Looked up at each call: a reference kept from earlier does not follow when a failing file system
// comes into force or ends.
IFileSystem& fileSystem() {
  IFileSystem* failing = CFailingFileSystem::inForce();
  return failing != nullptr ? *failing : posixFileSystem();
}
