#include "model/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "model/background_removal.h"
#include "model/nsp_exception.h"

namespace {

// Creates an empty file beside `target` under a fresh name; empty on failure.
// The file takes the target's permissions when the target exists, else the
// usual ones under the user's umask.
std::string createTemporaryBeside(const std::string& target) {
  struct stat existing {};
  const bool hasTarget = ::stat(target.c_str(), &existing) == 0;
  const mode_t mode = hasTarget ? (existing.st_mode & 07777) : 0666;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      if (hasTarget) ::fchmod(fd, mode);
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

// A replaced file of this size or more is freed in the background.
constexpr off_t kLargeFile = off_t{8} << 20;

// A second name beside `target` for the file it names, when that file is
// large; empty otherwise or when no name could be made. Renaming over a
// file with a second name drops only a name: the freeing waits until the
// second name goes, off the caller's path.
std::string largeTargetAside(const std::string& target) {
  struct stat existing {};
  if (::stat(target.c_str(), &existing) != 0 || existing.st_size < kLargeFile) return {};
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = target + ".old" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (::link(target.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

CAtomicFile::CAtomicFile(std::string targetPath, std::ios::openmode mode)
    : targetPath_(std::move(targetPath)), temporaryPath_(createTemporaryBeside(targetPath_)) {
  if (!temporaryPath_.empty()) stream_.open(temporaryPath_, mode | std::ios::out | std::ios::trunc);
  if (!stream_.is_open()) stream_.setstate(std::ios::failbit);
}

CAtomicFile::~CAtomicFile() { discard(); }

void CAtomicFile::commit() {
  if (done_) return;
  stream_.flush();
  const bool written = stream_.good();
  stream_.close();
  std::error_code error;
  if (written && !stream_.fail() && !temporaryPath_.empty()) {
    std::string aside = largeTargetAside(targetPath_);
    std::filesystem::rename(temporaryPath_, targetPath_, error);
    if (!aside.empty()) {
      if (error) {
        ::unlink(aside.c_str());  // the target keeps its first name
      } else {
        removeInBackground(std::move(aside));
      }
    }
    if (!error) {
      done_ = true;
      return;
    }
  }
  discard();
  throw nsp_exception("Could not write the file: " + targetPath_);
}

void CAtomicFile::discard() noexcept {
  if (done_) return;
  done_ = true;
  if (stream_.is_open()) stream_.close();
  if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}
