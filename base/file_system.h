#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The operating system's files as every floor reaches them: the one place
// that reads, writes and syncs file descriptors and asks the machine for its
// memory. Files are the system's descriptors, so that the atomic replacement
// (base/atomic_file.h), which names and renames them, and the writers that
// put parts of a file at their offsets share one open file.
//
// posixFileSystem() is the system's own; a CFailingFileSystem (see
// base/failing_file_system.h) fails writes past a budget of bytes, as a full
// disk does, or reads, as a bad disk does, so that tests of every save and
// reader run without a disk of their own. fileSystem() is the one in force.
class IFileSystem {
public:
  // Standard input, open for reading from the start.
  static constexpr int kStandardInputFile = 0;

  IFileSystem() = default;
  IFileSystem(const IFileSystem&) = delete;
  IFileSystem& operator=(const IFileSystem&) = delete;
  virtual ~IFileSystem() = default;

  // The file at `path` opened for reading; -1 when it cannot be.
  virtual int openForReading(const std::string& path) = 0;
  // The size of the open `file` when it is a regular file; nothing else.
  virtual std::optional<std::uint64_t> regularFileSize(int file) = 0;
  // False when the system reports the file's last bytes lost on closing.
  virtual bool close(int file) = 0;

  // Sequential read: up to `count` bytes from the file's position; the
  // number read, 0 at its end, -1 when the read failed.
  virtual std::int64_t read(int file, char* into, std::size_t count) = 0;
  // Positional read: up to `count` bytes at `offset`, the position left as
  // it was, from several threads at once; as read() for the result.
  virtual std::int64_t readAt(int file, char* into, std::size_t count, std::uint64_t offset) = 0;
  // Sequential write of all `count` bytes at the file's position; false when
  // any of them could not be written.
  virtual bool write(int file, const char* from, std::size_t count) = 0;
  // Positional write of all `count` bytes at `offset`, from several threads
  // at once; false as for write().
  virtual bool writeAt(int file, const char* from, std::size_t count, std::uint64_t offset) = 0;
  // The file's position; nothing when it has none (a pipe).
  virtual std::optional<std::uint64_t> position(int file) = 0;
  virtual bool seek(int file, std::uint64_t offset) = 0;
  // The file's bytes on the disk; false when the disk says they are not.
  virtual bool sync(int file) = 0;

  // What a path names, its symbolic links followed: a stream is a pipe or a
  // character device, written as it is and never replaced.
  enum class Kind { Regular, Folder, Stream, Other };
  struct Status {
    Kind kind = Kind::Other;
    std::uint64_t size = 0;
    unsigned permissions = 0;
  };
  // Nothing when `path` names nothing that can be reached.
  virtual std::optional<Status> status(const std::string& path) = 0;
  // What the symbolic link at `path` holds; nothing when `path` is no link,
  // an empty text when the link cannot be read.
  virtual std::optional<std::string> linkTarget(const std::string& path) = 0;
  // The names in `folder` but "." and ".."; none when it cannot be listed.
  virtual std::vector<std::string> namesIn(const std::string& folder) = 0;

  // The creators give a file open for writing, or -1 with errno telling
  // why (EEXIST when the name is taken).
  // A new file in `folder` with no name yet; -1 where the system makes none.
  virtual int createUnnamed(const std::string& folder, unsigned permissions) = 0;
  // A new file at `path`, which must not exist yet.
  virtual int createNew(const std::string& path, unsigned permissions) = 0;
  // The existing file at `path`, as it is, for writing.
  virtual int openForWriting(const std::string& path) = 0;
  // A file held in memory, for reading and writing, named `name` for those
  // who look; -1 where the system holds none.
  virtual int createInMemory(const char* name) = 0;
  // A file of its own for what standard output is.
  virtual int duplicateStandardOutput() = 0;
  // The permissions the file has whatever the user's umask.
  virtual bool setPermissions(int file, unsigned permissions) = 0;

  // Whether this process may make files in `folder`; errno tells why not.
  virtual bool mayCreateIn(const std::string& folder) = 0;

  // The names of files, each false (errno telling why) when it failed and
  // changed nothing. An unnamed file gets its first name at `path`.
  virtual bool nameUnnamed(int file, const std::string& path) = 0;
  // A second name at `path` for the file at `existing`.
  virtual bool link(const std::string& existing, const std::string& path) = 0;
  // `from` takes the name `to`, dropping the file that had it.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  // The two files swap names; false too where the system cannot swap.
  virtual bool exchange(const std::string& first, const std::string& second) = 0;
  virtual bool remove(const std::string& path) = 0;
  // The folder's names on the disk; true where the file system keeps no
  // folders of its own to sync.
  virtual bool syncFolder(const std::string& folder) = 0;

  // The machine's memory, the part of it free now, and the size of its
  // pages; 0 when unknown.
  virtual std::uint64_t physicalMemoryBytes() = 0;
  virtual std::uint64_t freeMemoryBytes() = 0;
  virtual std::size_t pageBytes() = 0;
};

// The system's own files.
IFileSystem& posixFileSystem();
// The file system in force: posixFileSystem() but while a test's
// CFailingFileSystem lives.
IFileSystem& fileSystem();
