#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/background_removal.h"
#include "base/nsp_exception.h"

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

// A second name beside `target` for the file it names; empty when no name
// could be made.
std::string secondName(const std::string& target) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = target + ".old" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (::link(target.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

CAtomicFile::CAtomicFile(std::string targetPath, std::ios::openmode mode, Replacement replacement)
    : targetPath_(std::move(targetPath)),
      temporaryPath_(createTemporaryBeside(targetPath_)),
      replacement_(replacement) {
  // Opened as it is, empty, not truncated: ext4 takes a file truncated to
  // nothing for one being replaced in place and writes it out when it is
  // closed, which for a log of 300 MB keeps the closing thread waiting a
  // tenth of a second.
  if (!temporaryPath_.empty()) stream_.open(temporaryPath_, mode | std::ios::in | std::ios::out);
  if (!stream_.is_open()) stream_.setstate(std::ios::failbit);
}

CAtomicFile::~CAtomicFile() { discard(); }

void CAtomicFile::commit() {
  if (done_) return;
  stream_.flush();
  const bool written = stream_.good();
  stream_.close();
  if (written && !stream_.fail() && !temporaryPath_.empty() && moveIntoPlace()) {
    done_ = true;
    return;
  }
  discard();
  throw nsp_exception("Could not write the file: " + targetPath_);
}

// The earlier file gets a second name first when it is large, so that
// renaming over it drops only a name and the freeing waits until the second
// name goes, off the caller's path; and for a quick replacement, whose
// rename then finds the target's name free.
bool CAtomicFile::moveIntoPlace() {
  struct stat earlier {};
  const bool hasEarlier = ::stat(targetPath_.c_str(), &earlier) == 0;
  const bool large = hasEarlier && earlier.st_size >= kLargeFile;
  const bool quick = hasEarlier && replacement_ == Replacement::Quick;
  std::string aside = large || quick ? secondName(targetPath_) : std::string();
  const bool nameFreed = quick && !aside.empty() && ::unlink(targetPath_.c_str()) == 0;
  std::error_code error;
  std::filesystem::rename(temporaryPath_, targetPath_, error);
  if (error) {
    if (nameFreed) {
      ::rename(aside.c_str(), targetPath_.c_str());  // the earlier file takes its name back
    } else if (!aside.empty()) {
      ::unlink(aside.c_str());
    }
    return false;
  }
  if (aside.empty()) return true;
  if (large) {
    removeInBackground(std::move(aside));
  } else {
    ::unlink(aside.c_str());
  }
  return true;
}

void CAtomicFile::discard() noexcept {
  if (done_) return;
  done_ = true;
  if (stream_.is_open()) stream_.close();
  if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}
