/*
 * Passes file operations on to posixFileSystem(), charging the bytes of reads and writes to two
 * separate atomic budgets. An operation that its budget cannot cover fails, and the budget keeps
 * what it had. The constructor registers the object in current_, where inForce() finds it, and the
 * destructor takes it out again.
 */
#include "base/failing_file_system.h"

#include <cassert>

std::atomic<CFailingFileSystem*> CFailingFileSystem::current_{nullptr};

CFailingFileSystem::CFailingFileSystem(std::uint64_t writableBytes, std::uint64_t readableBytes)
    : writable_(writableBytes), readable_(readableBytes) {
  CFailingFileSystem* none = nullptr;
  // Registers only over null: an earlier instance keeps its place, and where assert is compiled
  // out this one is then simply not in force.
  const bool alone = current_.compare_exchange_strong(none, this, std::memory_order_acq_rel);
  assert(alone && "one failing file system at a time");
  (void)alone;
}

CFailingFileSystem::~CFailingFileSystem() {
  CFailingFileSystem* self = this;
  // Clears current_ only if it still points here, so an instance that never got registered leaves
  // the registered one alone.
  current_.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

// With 10 bytes left, taking 4 leaves 6; taking 8 then fails and leaves the 6, so a later 6 still
// fits. A count of 0 succeeds even on an empty budget.
bool CFailingFileSystem::take(std::atomic<std::uint64_t>& budget, std::uint64_t count) noexcept {
  std::uint64_t left = budget.load();
  // A failed exchange reloads `left`, so both tests run again on the current value and threads
  // sharing a budget cannot overdraw it.
  do {
    // Tested before any subtraction, so an unlimited budget never shrinks into an ordinary number.
    if (left == kUnlimited) return true;
    if (left < count) return false;
  } while (!budget.compare_exchange_weak(left, left - count));
  return true;
}

int CFailingFileSystem::openForReading(const std::string& path) { return posixFileSystem().openForReading(path); }

std::optional<std::uint64_t> CFailingFileSystem::regularFileSize(int file) {
  return posixFileSystem().regularFileSize(file);
}

bool CFailingFileSystem::close(int file) { return posixFileSystem().close(file); }

// A read past the budget fails whole, as a bad sector fails the read that
// reaches it.
std::int64_t CFailingFileSystem::read(int file, char* into, std::size_t count) {
  // Reads first, because only the result tells how much to charge: asking for 100 bytes and
  // getting 30 costs 30. End of file and the system's own errors pass through uncharged. When the
  // budget refuses, `into` may already have been written to.
  const std::int64_t n = posixFileSystem().read(file, into, count);
  if (n > 0 && !take(readable_, static_cast<std::uint64_t>(n))) return -1;
  return n;
}

std::int64_t CFailingFileSystem::readAt(int file, char* into, std::size_t count, std::uint64_t offset) {
  const std::int64_t n = posixFileSystem().readAt(file, into, count, offset);
  if (n > 0 && !take(readable_, static_cast<std::uint64_t>(n))) return -1;
  return n;
}

// A full disk takes nothing of a write that does not fit.
bool CFailingFileSystem::write(int file, const char* from, std::size_t count) {
  // The budget comes first, so a refused write never reaches the system. If the system's write
  // then fails, the bytes stay charged.
  return take(writable_, count) && posixFileSystem().write(file, from, count);
}

bool CFailingFileSystem::writeAt(int file, const char* from, std::size_t count, std::uint64_t offset) {
  // Counts bytes written, not space used: writing the same range twice is charged twice.
  return take(writable_, count) && posixFileSystem().writeAt(file, from, count, offset);
}

std::optional<std::uint64_t> CFailingFileSystem::position(int file) { return posixFileSystem().position(file); }

bool CFailingFileSystem::seek(int file, std::uint64_t offset) { return posixFileSystem().seek(file, offset); }

// Costs nothing, so it can succeed after a write has been refused.
bool CFailingFileSystem::sync(int file) { return posixFileSystem().sync(file); }

// Names, folders and permissions are the system's: a full disk still
// renames and removes.
std::optional<IFileSystem::Status> CFailingFileSystem::status(const std::string& path) {
  return posixFileSystem().status(path);
}
std::optional<std::string> CFailingFileSystem::linkTarget(const std::string& path) {
  return posixFileSystem().linkTarget(path);
}
std::vector<std::string> CFailingFileSystem::namesIn(const std::string& folder) {
  return posixFileSystem().namesIn(folder);
}
int CFailingFileSystem::createUnnamed(const std::string& folder, unsigned permissions) {
  return posixFileSystem().createUnnamed(folder, permissions);
}
// Creating a file takes no budget either: with 0 bytes writable it still works, and the first
// non-empty write fails.
int CFailingFileSystem::createNew(const std::string& path, unsigned permissions) {
  return posixFileSystem().createNew(path, permissions);
}
int CFailingFileSystem::openForWriting(const std::string& path) { return posixFileSystem().openForWriting(path); }
int CFailingFileSystem::createInMemory(const char* name) { return posixFileSystem().createInMemory(name); }
int CFailingFileSystem::duplicateStandardOutput() { return posixFileSystem().duplicateStandardOutput(); }
bool CFailingFileSystem::setPermissions(int file, unsigned permissions) {
  return posixFileSystem().setPermissions(file, permissions);
}
bool CFailingFileSystem::mayCreateIn(const std::string& folder) { return posixFileSystem().mayCreateIn(folder); }
bool CFailingFileSystem::nameUnnamed(int file, const std::string& path) {
  return posixFileSystem().nameUnnamed(file, path);
}
bool CFailingFileSystem::link(const std::string& existing, const std::string& path) {
  return posixFileSystem().link(existing, path);
}
bool CFailingFileSystem::rename(const std::string& from, const std::string& to) {
  return posixFileSystem().rename(from, to);
}
bool CFailingFileSystem::exchange(const std::string& first, const std::string& second) {
  return posixFileSystem().exchange(first, second);
}
// Gives nothing back to writable_; only setWritable() makes room again.
bool CFailingFileSystem::remove(const std::string& path) { return posixFileSystem().remove(path); }
bool CFailingFileSystem::syncFolder(const std::string& folder) { return posixFileSystem().syncFolder(folder); }

std::uint64_t CFailingFileSystem::physicalMemoryBytes() { return posixFileSystem().physicalMemoryBytes(); }
std::uint64_t CFailingFileSystem::freeMemoryBytes() { return posixFileSystem().freeMemoryBytes(); }

std::size_t CFailingFileSystem::pageBytes() { return posixFileSystem().pageBytes(); }
