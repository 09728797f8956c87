#include "base/atomic_file.h"

#include <signal.h>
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
constexpr std::uint64_t kLargeFile = std::uint64_t{8} << 20;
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
    const std::optional<std::string> link = fileSystem().linkTarget(path);
    if (!link) return path;
    if (link->empty()) return {};
    path = link->front() == '/' ? *link : folderOf(path) + "/" + *link;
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

// `entry` of a marker in `folder` as a path: one without a slash is in the
// marker's folder, the others are absolute.
std::string inFolder(const std::string& folder, const std::string& entry) {
  return !entry.empty() && entry.front() == '/' ? entry : folder + "/" + entry;
}

// A marker's entries, temporary and target by turns. Empty when the marker
// cannot be read.
std::vector<std::string> markerEntries(const std::string& marker) {
  IFileSystem& files = fileSystem();
  const int fd = files.openForReading(marker);
  if (fd < 0) return {};
  std::string text;
  char chunk[4096];
  std::int64_t n = 0;
  while ((n = files.read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
  files.close(fd);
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
bool finishPair(const std::string& folder, const std::string& name) {
  IFileSystem& files = fileSystem();
  const std::string marker = inFolder(folder, name);
  const std::vector<std::string> entries = markerEntries(marker);
  if (entries.empty()) return files.remove(marker);  // a marker cut short: no rename began
  for (std::size_t i = 0; i < entries.size(); i += 2) {
    const std::string temporary = inFolder(folder, entries[i]);
    if (!files.status(temporary)) continue;
    if (!files.rename(temporary, inFolder(folder, entries[i + 1]))) return false;
  }
  files.syncFolder(folder);
  return files.remove(marker);
}

// Removes from `folder` what saves of processes that no longer run left
// there: their temporaries, and earlier files they had given a second name;
// pairs they were putting in place are finished first. False when a pair
// could not be finished; its files then stay.
bool removeLeftovers(const std::string& folder) {
  IFileSystem& files = fileSystem();
  std::vector<std::string> gone;
  bool settled = true;
  for (const std::string& entry : files.namesIn(folder)) {
    const std::string_view name = entry;
    if (name.substr(0, kPrefix.size()) != kPrefix) continue;
    const std::string_view pid = pidOfOwnName(name);
    if (pid.empty() || !processGone(pid)) continue;
    if (name.substr(name.size() - kPairSuffix.size()) == kPairSuffix) {
      if (!finishPair(folder, entry)) settled = false;
    } else {
      gone.push_back(entry);
    }
  }
  // Temporaries go after the pairs, which may still need them.
  if (settled) {
    for (const std::string& name : gone) files.remove(inFolder(folder, name));
  }
  return settled;
}

// A second name beside `target` for the file it names; empty when no name
// could be made.
std::string secondName(const std::string& target, const std::string& folder) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ownName(folder, ".old");
    if (fileSystem().link(target, name)) return name;
    if (errno != EEXIST) break;
  }
  return {};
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
    fd_ = fileSystem().duplicateStandardOutput();
    straight_ = true;
    return fd_ >= 0;
  }
  writtenPath_ = followLinks(targetPath_);
  if (writtenPath_.empty()) return false;
  IFileSystem& files = fileSystem();
  const std::optional<IFileSystem::Status> existing = files.status(writtenPath_);
  const bool hasTarget = existing.has_value();
  if (hasTarget && existing->kind == IFileSystem::Kind::Folder) {
    targetIsFolder_ = true;
    return false;
  }
  if (hasTarget && existing->kind == IFileSystem::Kind::Stream) {
    fd_ = files.openForWriting(writtenPath_);
    straight_ = true;
    return fd_ >= 0;
  }
  if (hasTarget && existing->kind != IFileSystem::Kind::Regular) return false;  // a block device, a socket
  folder_ = folderOf(writtenPath_);
  removeLeftovers(folder_);
  // The file takes the target's permissions when the target exists, else
  // the usual ones under the user's umask.
  const unsigned mode = hasTarget ? existing->permissions : 0666;
  fd_ = files.createUnnamed(folder_, mode);
  if (fd_ >= 0) {
    unnamed_ = true;
    if (hasTarget) files.setPermissions(fd_, mode);
    return true;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ownName(folder_, ".tmp");
    fd_ = files.createNew(name, mode);
    if (fd_ >= 0) {
      temporaryName_ = name;
      if (hasTarget) files.setPermissions(fd_, mode);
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
    written = fileSystem().close(std::exchange(fd_, -1));
    if (written) return;
  }
  const bool durable = replacement_ == Replacement::Durable && diskWaits;
  if (written && !straight_ && (!durable || fileSystem().sync(fd_)) && moveIntoPlace()) {
    done_ = true;
    fileSystem().close(std::exchange(fd_, -1));
    if (durable) fileSystem().syncFolder(folder_);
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
  IFileSystem& files = fileSystem();
  const int fd = files.createNew(temporary, 0600);
  if (fd < 0) return {};
  const bool written = files.write(fd, content.data(), content.size()) && (!durable || files.sync(fd));
  const bool closed = files.close(fd);
  if (!written || !closed || !files.rename(temporary, marker)) {
    files.remove(temporary);
    return {};
  }
  if (durable) files.syncFolder(folder);
  return marker;
}

}  // namespace

bool CAtomicFile::settleInterruptedSaves(const std::string& path) {
  return removeLeftovers(folderOf(followLinks(path)));
}

// Makes the temporary complete, on the disk for a durable replacement, and
// gives it a name of its own, ready to be renamed over the target.
bool CAtomicFile::prepareForRename(bool durable) {
  stream_.flush();
  if (fd_ < 0 || !stream_.good() || (durable && !fileSystem().sync(fd_))) return false;
  if (unnamed_) {
    const std::string name = ownName(folder_, ".tmp");
    if (!fileSystem().nameUnnamed(fd_, name)) return false;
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
  const bool durable =
      (first.replacement_ == Replacement::Durable || second.replacement_ == Replacement::Durable) && diskWaits;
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
  IFileSystem& system = fileSystem();
  std::uint64_t earlierSize[2] = {0, 0};
  std::string aside[2];
  CAtomicFile* files[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    const std::optional<IFileSystem::Status> earlier = system.status(files[i]->writtenPath_);
    if (!earlier) continue;
    earlierSize[i] = earlier->size;
    if (i == 0 || earlierSize[i] >= kLargeFile) aside[i] = secondName(files[i]->writtenPath_, files[i]->folder_);
  }
  const auto dropAsides = [&] {
    for (int i = 0; i < 2; ++i) {
      if (aside[i].empty()) continue;
      if (earlierSize[i] >= kLargeFile) {
        removeInBackground(aside[i]);
      } else {
        system.remove(aside[i]);
      }
    }
  };
  if (!system.rename(first.temporaryName_, first.writtenPath_)) {
    system.remove(marker);
    dropAsides();
    failPair(first, second);
  }
  first.temporaryName_.clear();
  first.done_ = true;
  if (!system.rename(second.temporaryName_, second.writtenPath_)) {
    system.close(std::exchange(first.fd_, -1));
    if (!aside[0].empty()) {
      system.rename(aside[0], first.writtenPath_);
      aside[0].clear();
    } else {
      system.remove(first.writtenPath_);
    }
    system.remove(marker);
    dropAsides();
    failPair(second, first);
  }
  second.temporaryName_.clear();
  second.done_ = true;
  for (CAtomicFile* file : files) system.close(std::exchange(file->fd_, -1));
  if (durable) {
    system.syncFolder(first.folder_);
    if (second.folder_ != first.folder_) system.syncFolder(second.folder_);
  }
  system.remove(marker);
  dropAsides();
}

// The earlier file gets a second name first when it is large, so that
// replacing it drops only a name and the freeing waits until the second
// name goes, off the caller's path; and for a quick replacement, which then
// finds the target's name free.
bool CAtomicFile::moveIntoPlace() {
  IFileSystem& files = fileSystem();
  const std::optional<IFileSystem::Status> earlier = files.status(writtenPath_);
  const bool hasEarlier = earlier.has_value();
  const bool large = hasEarlier && earlier->size >= kLargeFile;
  const bool quick = hasEarlier && replacement_ == Replacement::Quick;
  if (hasEarlier && !quick && exchangeIntoPlace(large)) return true;
  std::string aside = large || quick ? secondName(writtenPath_, folder_) : std::string();
  const bool nameFreed = quick && !aside.empty() && files.remove(writtenPath_);

  // An unnamed file gets its name now: the target's when that is free, else
  // a temporary one that is then renamed over the target.
  bool placed = false;
  if (unnamed_ && (nameFreed || !hasEarlier)) {
    placed = files.nameUnnamed(fd_, writtenPath_);
  } else {
    if (unnamed_) {
      const std::string name = ownName(folder_, ".tmp");
      if (files.nameUnnamed(fd_, name)) temporaryName_ = name;
    }
    placed = !temporaryName_.empty() && files.rename(temporaryName_, writtenPath_);
    if (placed) temporaryName_.clear();
  }
  if (!placed) {
    if (nameFreed) {
      files.rename(aside, writtenPath_);  // the earlier file takes its name back
    } else if (!aside.empty()) {
      files.remove(aside);
    }
    return false;
  }
  if (aside.empty()) return true;
  if (large) {
    removeInBackground(std::move(aside));
  } else {
    files.remove(aside);
  }
  return true;
}

// Swaps the file with the earlier one, which then holds the temporary's
// name and is removed after, off the caller's path when it is large. A file
// renamed over another has the file system start writing it out there and
// then (tens of milliseconds for a large one); an exchange drops no file and
// starts nothing. False when the system offers no exchange: the target is
// as it was.
bool CAtomicFile::exchangeIntoPlace(bool large) {
  if (unnamed_) {
    const std::string name = ownName(folder_, ".tmp");
    if (!fileSystem().nameUnnamed(fd_, name)) return false;
    temporaryName_ = name;
    unnamed_ = false;
  }
  if (temporaryName_.empty() || !fileSystem().exchange(temporaryName_, writtenPath_)) return false;
  std::string earlier = std::exchange(temporaryName_, std::string());
  if (large) {
    removeInBackground(std::move(earlier));
  } else {
    fileSystem().remove(earlier);
  }
  return true;
}

void CAtomicFile::discard() noexcept {
  if (done_) return;
  done_ = true;
  if (fd_ >= 0) fileSystem().close(std::exchange(fd_, -1));
  if (!temporaryName_.empty()) fileSystem().remove(temporaryName_);
}
