#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

// Writes a file that replaces its target only once it is complete: the text
// goes to a temporary file in the target's folder, and commit() flushes it,
// checks every write and puts it in the target's place. Until then, and after
// any failure, the earlier file of that name stays as it was; a temporary
// file that was not committed is removed.
//
// The target is the file a symbolic link names, followed to the end; its
// folder holds the temporary file. A FIFO, a character device or "-"
// (standard output) is written straight through, with no temporary file. A
// folder is refused.
//
// Where the system offers it (Linux's O_TMPFILE), the temporary file has no
// name until commit() links it in, so a process that is killed leaves
// nothing behind. Elsewhere it is named ".tabulink-HOST-PID-N.tmp" whatever
// the target's name (a name near the file system's limit still saves), and
// each save into a folder removes the ones there of processes of this host
// that no longer run.
class CAtomicFile {
public:
  // How commit() puts the file in the target's place.
  enum class Replacement {
    // The file reaches the disk before it is renamed over the earlier one,
    // and the folder after: once commit() returns, a power cut leaves the new
    // file whole. For saved networks, key files and converted graphs.
    Durable,
    // The earlier file leaves the target's name first, so the file system
    // sees a new file, not a replaced one, and nothing waits for the disk. A
    // system crash soon after may leave neither whole: for files whose loss
    // then costs little, such as logs.
    Quick,
  };

  explicit CAtomicFile(std::string targetPath, Replacement replacement = Replacement::Durable);
  ~CAtomicFile();
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;

  // In a failed state when the file could not be created (for example when
  // the folder does not exist or the target is a folder).
  std::ostream& stream() noexcept { return stream_; }
  const std::string& targetPath() const noexcept { return targetPath_; }
  // The file being written, for writers that put parts of it at their
  // offsets (IFileSystem::writeAt), several threads at once; -1 when it is written straight
  // through (a FIFO, standard output) or could not be created. Flush stream()
  // first, and move the file's position past what was put there before the
  // stream writes again.
  int placedWriteDescriptor() const noexcept { return straight_ ? -1 : fd_; }
  // The target names a folder, which a file may not replace.
  bool targetIsFolder() const noexcept { return targetIsFolder_; }

  // Raises "Could not write the file: " + the target when a write failed or
  // the file could not be put in place, and "A folder cannot be replaced by
  // a file: " + the target for a folder; the target is then untouched.
  void commit();
  // Drops the temporary file; the target is untouched.
  void discard() noexcept;
  // Commits `first` and `second` as files that are read together: either
  // both targets are new or both as they were. A failure raises as commit()
  // does, for the file that failed, with both earlier files in place. When
  // the process is killed while the names change, a marker
  // ".tabulink-HOST-PID-N.pair" in the first's folder names the pair, and
  // the next save into that folder, or settleInterruptedSaves(), completes
  // it as the new pair.
  static void commitPair(CAtomicFile& first, CAtomicFile& second);
  // Completes the pairs in `path`'s folder whose saving processes no longer
  // run, as a reader of a pair does before it opens one. False when one
  // could not be completed (the folder is read-only, say): the files there
  // may then be of two saves.
  static bool settleInterruptedSaves(const std::string& path);

  // Durable replacements wait for the disk unless this is turned off, for
  // measuring a save against tools that do not wait. For benchmarks only.
  static void setDiskWaits(bool on) noexcept;

private:
  class CFileBuffer;

  bool open();
  bool moveIntoPlace();
  bool exchangeIntoPlace(bool large);
  bool prepareForRename(bool durable);
  [[noreturn]] static void failPair(CAtomicFile& failed, CAtomicFile& other);

  std::string targetPath_;
  std::string writtenPath_;    // the target with its links followed
  std::string folder_;         // writtenPath_'s folder
  std::string temporaryName_;  // a named temporary's path; empty for an unnamed one
  int fd_ = -1;
  bool unnamed_ = false;
  bool straight_ = false;  // written straight through: a FIFO, a device, standard output
  bool targetIsFolder_ = false;
  Replacement replacement_;
  bool done_ = false;
  std::unique_ptr<CFileBuffer> buffer_;
  std::ostream stream_;
};
