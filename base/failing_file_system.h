#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

#include "base/file_system.h"

// The system's files with a disk that fills up or goes bad: writes fail once
// `writableBytes` have been written through it, as on a full disk, and reads
// once `readableBytes` have been read. Everything else is the system's. For
// tests of saves and readers: while it lives it is the file system in force
// (fileSystem()); one lives at a time.
class CFailingFileSystem final : public IFileSystem {
public:
  static constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

  explicit CFailingFileSystem(std::uint64_t writableBytes, std::uint64_t readableBytes = kUnlimited);
  ~CFailingFileSystem() override;

  // The one that lives; null when none does.
  static IFileSystem* inForce() noexcept { return current_.load(std::memory_order_acquire); }

  // From now on, `bytes` more may be written; 0 fills the disk.
  void setWritable(std::uint64_t bytes) noexcept { writable_.store(bytes); }
  void setReadable(std::uint64_t bytes) noexcept { readable_.store(bytes); }

  int openForReading(const std::string& path) override;
  std::optional<std::uint64_t> regularFileSize(int file) override;
  bool close(int file) override;
  std::int64_t read(int file, char* into, std::size_t count) override;
  std::int64_t readAt(int file, char* into, std::size_t count, std::uint64_t offset) override;
  bool write(int file, const char* from, std::size_t count) override;
  bool writeAt(int file, const char* from, std::size_t count, std::uint64_t offset) override;
  std::optional<std::uint64_t> position(int file) override;
  bool seek(int file, std::uint64_t offset) override;
  bool sync(int file) override;
  std::optional<Status> status(const std::string& path) override;
  std::optional<std::string> linkTarget(const std::string& path) override;
  std::vector<std::string> namesIn(const std::string& folder) override;
  int createUnnamed(const std::string& folder, unsigned permissions) override;
  int createNew(const std::string& path, unsigned permissions) override;
  int openForWriting(const std::string& path) override;
  int createInMemory(const char* name) override;
  int duplicateStandardOutput() override;
  bool setPermissions(int file, unsigned permissions) override;
  bool mayCreateIn(const std::string& folder) override;
  bool nameUnnamed(int file, const std::string& path) override;
  bool link(const std::string& existing, const std::string& path) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool exchange(const std::string& first, const std::string& second) override;
  bool remove(const std::string& path) override;
  bool syncFolder(const std::string& folder) override;
  std::uint64_t physicalMemoryBytes() override;
  std::uint64_t freeMemoryBytes() override;
  std::size_t pageBytes() override;

private:
  // Takes `count` bytes of `budget`; false, taking none, when fewer are left.
  static bool take(std::atomic<std::uint64_t>& budget, std::uint64_t count) noexcept;

  static std::atomic<CFailingFileSystem*> current_;
  std::atomic<std::uint64_t> writable_;
  std::atomic<std::uint64_t> readable_;
};
