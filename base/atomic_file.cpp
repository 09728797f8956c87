#include "base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "base/background_removal.h"
#include "base/file_system.h"
#include "base/nsp_exception.h"

// Writes to a file descriptor through a buffer of its own; a write that
// fails puts the stream in a bad state.
class CAtomicFile::CFileBuffer : public std::streambuf {
public:
  explicit CFileBuffer(int fd) : fd_(fd), files_(fileSystem()), buffer_(new char[kSize]) {
    setp(buffer_.get(), buffer_.get() + kSize);
  }

protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    if (count < epptr() - pptr()) {
      std::memcpy(pptr(), data, static_cast<std::size_t>(count));
      pbump(static_cast<int>(count));
      return count;
    }
    // Large pieces go out as they are, after what the buffer holds.
    if (!drain() || !writeAll(data, static_cast<std::size_t>(count))) return 0;
    return count;
  }
  int sync() override { return drain() ? 0 : -1; }

private:
  static constexpr std::size_t kSize = std::size_t{1} << 16;

  bool drain() {
    const bool written = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_.get(), buffer_.get() + kSize);
    return written;
  }
  bool writeAll(const char* data, std::size_t count) {
    if (!failed_ && count > 0 && !files_.write(fd_, data, count)) failed_ = true;
    return !failed_;
  }

  int fd_;
  IFileSystem& files_;
  std::unique_ptr<char[]> buffer_;
  bool failed_ = false;
};

namespace {

std::atomic<bool> diskWaits{true};
std::atomic<unsigned> temporaryCount{0};

// A replaced file of this size or more is freed in the background.
constexpr off_t kLargeFile = off_t{8} << 20;
// Symbolic links followed before a target counts as unreachable.
constexpr int kMostLinks = 40;

constexpr std::string_view kPrefix = ".tabulink-";
// A pair's marker: the temporaries of a pair and the targets they replace,
// present from before the first rename until after the second.
constexpr std::string_view kPairSuffix = ".pair";

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The target with the symbolic links it names followed, as far as they
// lead; empty when there are too many.
std::string followLinks(const std::string& target) {
  std::string path = target;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat found {};
    if (::lstat(path.c_str(), &found) != 0 || !S_ISLNK(found.st_mode)) return path;
    std::string link(static_cast<std::size_t>(found.st_size > 0 ? found.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) return {};
    link.resize(static_cast<std::size_t>(length));
    path = link.front() == '/' ? link : folderOf(path) + "/" + link;
  }
  return {};
}

// This host's name as it may stand in a file name.
const std::string& hostName() {
  static const std::string name = [] {
    char buffer[65] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::string("host");
    std::string cleaned;
    for (const char* c = buffer; *c != '\0'; ++c) {
      const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '.';
      cleaned += plain ? *c : '_';
    }
    return cleaned.empty() ? std::string("host") : cleaned;
  }();
  return name;
}

// A fresh name in `folder` for a file of this process: ".tabulink-HOST-PID-N"
// and `suffix`, of the same length whatever the target's name.
std::string ownName(const std::string& folder, std::string_view suffix) {
  return folder + "/" + std::string(kPrefix) + hostName() + "-" + std::to_string(::getpid()) + "-" +
         std::to_string(temporaryCount.fetch_add(1)) + std::string(suffix);
}

// Whether no process of this host runs under `pid`.
bool processGone(std::string_view pid) {
  long number = 0;
  const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), number);
  if (error != std::errc() || end != pid.data() + pid.size() || number <= 0) return false;
  return ::kill(static_cast<pid_t>(number), 0) != 0 && errno == ESRCH;
}

// The process id in a name ownName() gave, or empty for any other name.
std::string_view pidOfOwnName(std::string_view name) {
  const std::string& host = hostName();
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (name.substr(0, kPrefix.size()) != kPrefix) return {};
  std::string_view rest = name.substr(kPrefix.size());
  if (rest.size() <= host.size() + 1 || rest.substr(0, host.size()) != host || rest[host.size()] != '-') return {};
  rest.remove_prefix(host.size() + 1);
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view suffix = rest.substr(dot);
  if (suffix != ".tmp" && suffix != ".old" && suffix != kPairSuffix) return {};
  rest.remove_suffix(suffix.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return {};
  return rest.substr(0, dash);
}

bool syncFolder(const std::string& folder);

// A marker's entries, temporary and target by turns; a path without a slash
// is in the marker's folder. Empty when the marker cannot be read.
std::vector<std::string> markerEntries(int folderFd, const char* name) {
  const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char chunk[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  std::vector<std::string> entries;
  std::size_t start = 0;
  for (std::size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
    entries.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start != text.size() || entries.size() % 2 != 0) return {};
  return entries;
}

// Finishes the pair a killed save named in `name`: every temporary still
// there takes its target's name (those already renamed are gone), so the
// pair is new whatever moment the save stopped at; the marker was written
// only once both temporaries were complete. False when a rename failed;
// the marker then stays for a later try.
bool finishPair(int folderFd, const char* name) {
  const std::vector<std::string> entries = markerEntries(folderFd, name);
  if (entries.empty()) return ::unlinkat(folderFd, name, 0) == 0;  // a marker cut short: no rename began
  for (std::size_t i = 0; i < entries.size(); i += 2) {
    struct stat found {};
    const char* temporary = entries[i].c_str();
    if (::fstatat(folderFd, temporary, &found, 0) != 0) continue;
    if (::renameat(folderFd, temporary, folderFd, entries[i + 1].c_str()) != 0) return false;
  }
  ::fsync(folderFd);
  return ::unlinkat(folderFd, name, 0) == 0;
}

// Removes from `folder` what saves of processes that no longer run left
// there: their temporaries, and earlier files they had given a second name;
// pairs they were putting in place are finished first. False when a pair
// could not be finished; its files then stay.
bool removeLeftovers(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return true;
  std::vector<std::string> gone;
  bool settled = true;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, kPrefix.size()) != kPrefix) continue;
    const std::string_view pid = pidOfOwnName(name);
    if (pid.empty() || !processGone(pid)) continue;
    if (name.substr(name.size() - kPairSuffix.size()) == kPairSuffix) {
      if (!finishPair(::dirfd(listing), entry->d_name)) settled = false;
    } else {
      gone.emplace_back(name);
    }
  }
  // Temporaries go after the pairs, which may still need them.
  if (settled) {
    for (const std::string& name : gone) ::unlinkat(::dirfd(listing), name.c_str(), 0);
  }
  ::closedir(listing);
  return settled;
}

// A second name beside `target` for the file it names; empty when no name
// could be made.
std::string secondName(const std::string& target, const std::string& folder) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ownName(folder, ".old");
    if (::link(target.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) break;
  }
  return {};
}

bool syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems sync no folders
  ::close(fd);
  return synced;
}

}  // namespace

CAtomicFile::CAtomicFile(std::string targetPath, Replacement replacement)
    : targetPath_(std::move(targetPath)), replacement_(replacement), stream_(nullptr) {
  if (open()) {
    buffer_ = std::make_unique<CFileBuffer>(fd_);
    stream_.rdbuf(buffer_.get());
  } else {
    stream_.setstate(std::ios::failbit);
  }
}

CAtomicFile::~CAtomicFile() { discard(); }

void CAtomicFile::setDiskWaits(bool on) noexcept { diskWaits = on; }

bool CAtomicFile::open() {
  // /dev/stdout is a link to whatever standard output is; when that is a
  // file, the file is written as it is, not replaced.
  if (targetPath_ == "-" || targetPath_ == "/dev/stdout") {
    fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    straight_ = true;
    return fd_ >= 0;
  }
  writtenPath_ = followLinks(targetPath_);
  if (writtenPath_.empty()) return false;
  struct stat existing {};
  const bool hasTarget = ::stat(writtenPath_.c_str(), &existing) == 0;
  if (hasTarget && S_ISDIR(existing.st_mode)) {
    targetIsFolder_ = true;
    return false;
  }
  if (hasTarget && (S_ISFIFO(existing.st_mode) || S_ISCHR(existing.st_mode))) {
    fd_ = ::open(writtenPath_.c_str(), O_WRONLY | O_CLOEXEC);
    straight_ = true;
    return fd_ >= 0;
  }
  if (hasTarget && !S_ISREG(existing.st_mode)) return false;  // a block device, a socket
  folder_ = folderOf(writtenPath_);
  removeLeftovers(folder_);
  // The file takes the target's permissions when the target exists, else
  // the usual ones under the user's umask.
  const mode_t mode = hasTarget ? (existing.st_mode & 07777) : 0666;
#ifdef O_TMPFILE
  fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd_ >= 0) {
    unnamed_ = true;
    if (hasTarget) ::fchmod(fd_, mode);
    return true;
  }
#endif
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ownName(folder_, ".tmp");
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      temporaryName_ = name;
      if (hasTarget) ::fchmod(fd_, mode);
      return true;
    }
    if (errno != EEXIST) break;
  }
  return false;
}

void CAtomicFile::commit() {
  if (done_) return;
  stream_.flush();
  bool written = fd_ >= 0 && stream_.good();
  if (written && straight_) {
    done_ = true;
    written = ::close(std::exchange(fd_, -1)) == 0 || errno == EINTR;
    if (written) return;
  }
  const bool durable = replacement_ == Replacement::Durable && diskWaits;
  if (written && !straight_ && (!durable || fileSystem().sync(fd_)) && moveIntoPlace()) {
    done_ = true;
    ::close(std::exchange(fd_, -1));
    if (durable) syncFolder(folder_);
    return;
  }
  discard();
  if (targetIsFolder_) throw nsp_exception("A folder cannot be replaced by a file: " + targetPath_);
  throw nsp_exception("Could not write the file: " + targetPath_);
}

namespace {

// `path` as a marker in `folder` holds it: its own name when it is there.
std::string markerPath(const std::string& path, const std::string& folder) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (folderOf(path) == folder) return name;
  if (!path.empty() && path.front() == '/') return path;
  char* here = ::getcwd(nullptr, 0);
  const std::string absolute = here == nullptr ? path : std::string(here) + "/" + path;
  std::free(here);
  return absolute;
}

// Writes a pair's marker in `folder`; empty when it could not be written.
// It is complete before it takes its name, so that a marker found is whole.
std::string writeMarker(const std::string& folder, const std::string& content, bool durable) {
  const std::string marker = ownName(folder, kPairSuffix);
  const std::string temporary = ownName(folder, ".tmp");
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  IFileSystem& files = fileSystem();
  const bool written = files.write(fd, content.data(), content.size()) && (!durable || files.sync(fd));
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), marker.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return {};
  }
  if (durable) syncFolder(folder);
  return marker;
}

}  // namespace

bool CAtomicFile::settleInterruptedSaves(const std::string& path) { return removeLeftovers(folderOf(followLinks(path))); }

// Makes the temporary complete, on the disk for a durable replacement, and
// gives it a name of its own, ready to be renamed over the target.
bool CAtomicFile::prepareForRename(bool durable) {
  stream_.flush();
  if (fd_ < 0 || !stream_.good() || (durable && !fileSystem().sync(fd_))) return false;
  if (unnamed_) {
    const std::string name = ownName(folder_, ".tmp");
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    bool linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
#ifdef AT_EMPTY_PATH
    if (!linked) linked = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
#endif
    if (!linked) return false;
    temporaryName_ = name;
    unnamed_ = false;
  }
  return !temporaryName_.empty();
}

void CAtomicFile::failPair(CAtomicFile& failed, CAtomicFile& other) {
  other.discard();
  failed.discard();
  if (failed.targetIsFolder_) throw nsp_exception("A folder cannot be replaced by a file: " + failed.targetPath_);
  throw nsp_exception("Could not write the file: " + failed.targetPath_);
}

// A kill at any moment leaves the old pair or the new one. Both temporaries
// are complete, and named, before a marker naming them and their targets is
// written; then the renames run and the marker goes. A marker left by a
// process that no longer runs is finished by the next save or load in its
// folder (settleInterruptedSaves), which renames what is left. A failed
// rename here, by contrast, puts the earlier first file back.
void CAtomicFile::commitPair(CAtomicFile& first, CAtomicFile& second) {
  if (first.straight_ || second.straight_) {
    first.commit();
    second.commit();
    return;
  }
  const bool durable = (first.replacement_ == Replacement::Durable || second.replacement_ == Replacement::Durable) &&
                       diskWaits;
  if (!second.prepareForRename(durable)) failPair(second, first);
  if (!first.prepareForRename(durable)) failPair(first, second);

  std::string content;
  for (const CAtomicFile* file : {&first, &second}) {
    content += markerPath(file->temporaryName_, first.folder_) + '\0';
    content += markerPath(file->writtenPath_, first.folder_) + '\0';
  }
  const std::string marker = writeMarker(first.folder_, content, durable);
  if (marker.empty()) failPair(first, second);

  // The earlier files keep a second name: the first's to be put back when
  // the second cannot take its name, a large one to be freed off this path.
  struct stat earlier[2] {};
  std::string aside[2];
  CAtomicFile* files[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    if (::stat(files[i]->writtenPath_.c_str(), &earlier[i]) != 0) continue;
    if (i == 0 || earlier[i].st_size >= kLargeFile) aside[i] = secondName(files[i]->writtenPath_, files[i]->folder_);
  }
  const auto dropAsides = [&] {
    for (int i = 0; i < 2; ++i) {
      if (aside[i].empty()) continue;
      if (earlier[i].st_size >= kLargeFile) {
        removeInBackground(aside[i]);
      } else {
        ::unlink(aside[i].c_str());
      }
    }
  };
  if (::rename(first.temporaryName_.c_str(), first.writtenPath_.c_str()) != 0) {
    ::unlink(marker.c_str());
    dropAsides();
    failPair(first, second);
  }
  first.temporaryName_.clear();
  first.done_ = true;
  if (::rename(second.temporaryName_.c_str(), second.writtenPath_.c_str()) != 0) {
    ::close(std::exchange(first.fd_, -1));
    if (!aside[0].empty()) {
      ::rename(aside[0].c_str(), first.writtenPath_.c_str());
      aside[0].clear();
    } else {
      ::unlink(first.writtenPath_.c_str());
    }
    ::unlink(marker.c_str());
    dropAsides();
    failPair(second, first);
  }
  second.temporaryName_.clear();
  second.done_ = true;
  for (CAtomicFile* file : files) ::close(std::exchange(file->fd_, -1));
  if (durable) {
    syncFolder(first.folder_);
    if (second.folder_ != first.folder_) syncFolder(second.folder_);
  }
  ::unlink(marker.c_str());
  dropAsides();
}

// The earlier file gets a second name first when it is large, so that
// replacing it drops only a name and the freeing waits until the second
// name goes, off the caller's path; and for a quick replacement, which then
// finds the target's name free.
bool CAtomicFile::moveIntoPlace() {
  struct stat earlier {};
  const bool hasEarlier = ::stat(writtenPath_.c_str(), &earlier) == 0;
  const bool large = hasEarlier && earlier.st_size >= kLargeFile;
  const bool quick = hasEarlier && replacement_ == Replacement::Quick;
  if (hasEarlier && !quick && exchangeIntoPlace(large)) return true;
  std::string aside = large || quick ? secondName(writtenPath_, folder_) : std::string();
  const bool nameFreed = quick && !aside.empty() && ::unlink(writtenPath_.c_str()) == 0;

  // An unnamed file gets its name now: the target's when that is free, else
  // a temporary one that is then renamed over the target.
  const auto linkAs = [this](const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
#ifdef AT_EMPTY_PATH
    return ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
#else
    return false;
#endif
  };
  bool placed = false;
  if (unnamed_ && (nameFreed || !hasEarlier)) {
    placed = linkAs(writtenPath_);
  } else {
    if (unnamed_) {
      const std::string name = ownName(folder_, ".tmp");
      if (linkAs(name)) temporaryName_ = name;
    }
    placed = !temporaryName_.empty() && ::rename(temporaryName_.c_str(), writtenPath_.c_str()) == 0;
    if (placed) temporaryName_.clear();
  }
  if (!placed) {
    if (nameFreed) {
      ::rename(aside.c_str(), writtenPath_.c_str());  // the earlier file takes its name back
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

// Swaps the file with the earlier one, which then holds the temporary's
// name and is removed after, off the caller's path when it is large. A file
// renamed over another has the file system start writing it out there and
// then (tens of milliseconds for a large one); an exchange drops no file and
// starts nothing. False when the system offers no exchange: nothing changed.
bool CAtomicFile::exchangeIntoPlace(bool large) {
#if defined(RENAME_EXCHANGE)
  if (unnamed_) {
    const std::string name = ownName(folder_, ".tmp");
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    bool linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
#ifdef AT_EMPTY_PATH
    if (!linked) linked = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
#endif
    if (!linked) return false;
    temporaryName_ = name;
    unnamed_ = false;
  }
  if (temporaryName_.empty() ||
      ::renameat2(AT_FDCWD, temporaryName_.c_str(), AT_FDCWD, writtenPath_.c_str(), RENAME_EXCHANGE) != 0) {
    return false;
  }
  std::string earlier = std::exchange(temporaryName_, std::string());
  if (large) {
    removeInBackground(std::move(earlier));
  } else {
    ::unlink(earlier.c_str());
  }
  return true;
#else
  (void)large;
  return false;
#endif
}

void CAtomicFile::discard() noexcept {
  if (done_) return;
  done_ = true;
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
}
