#include "base/failing_file_system.h"

#include <cassert>

std::atomic<CFailingFileSystem*> CFailingFileSystem::current_{nullptr};

CFailingFileSystem::CFailingFileSystem(std::uint64_t writableBytes, std::uint64_t readableBytes)
    : writable_(writableBytes), readable_(readableBytes) {
  CFailingFileSystem* none = nullptr;
  const bool alone = current_.compare_exchange_strong(none, this, std::memory_order_acq_rel);
  assert(alone && "one failing file system at a time");
  (void)alone;
}

CFailingFileSystem::~CFailingFileSystem() {
  CFailingFileSystem* self = this;
  current_.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

bool CFailingFileSystem::take(std::atomic<std::uint64_t>& budget, std::uint64_t count) noexcept {
  std::uint64_t left = budget.load();
  do {
    if (left == kUnlimited) return true;
    if (left < count) return false;
  } while (!budget.compare_exchange_weak(left, left - count));
  return true;
}

int CFailingFileSystem::openForReading(const std::string& path) { return posixFileSystem().openForReading(path); }

std::optional<std::uint64_t> CFailingFileSystem::regularFileSize(int file) {
  return posixFileSystem().regularFileSize(file);
}

void CFailingFileSystem::close(int file) { posixFileSystem().close(file); }

// A read past the budget fails whole, as a bad sector fails the read that
// reaches it.
std::int64_t CFailingFileSystem::read(int file, char* into, std::size_t count) {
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
  return take(writable_, count) && posixFileSystem().write(file, from, count);
}

bool CFailingFileSystem::writeAt(int file, const char* from, std::size_t count, std::uint64_t offset) {
  return take(writable_, count) && posixFileSystem().writeAt(file, from, count, offset);
}

std::optional<std::uint64_t> CFailingFileSystem::position(int file) { return posixFileSystem().position(file); }

bool CFailingFileSystem::seek(int file, std::uint64_t offset) { return posixFileSystem().seek(file, offset); }

bool CFailingFileSystem::sync(int file) { return posixFileSystem().sync(file); }

std::uint64_t CFailingFileSystem::physicalMemoryBytes() { return posixFileSystem().physicalMemoryBytes(); }
std::uint64_t CFailingFileSystem::freeMemoryBytes() { return posixFileSystem().freeMemoryBytes(); }

std::size_t CFailingFileSystem::pageBytes() { return posixFileSystem().pageBytes(); }
