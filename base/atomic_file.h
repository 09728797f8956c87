#pragma once

#include <fstream>
#include <string>

// Writes a file that replaces its target only once it is complete: the text
// goes to a temporary file in the target's folder, and commit() flushes it,
// checks every write and renames it over the target. Until then, and after
// any failure, the earlier file of that name stays as it was; a temporary
// file that was not committed is removed.
class CAtomicFile {
public:
  // How commit() puts the file in the target's place.
  enum class Replacement {
    // Renamed over the earlier file. A file system may then write the new
    // file out before the rename counts (ext4 does), so that a system crash
    // soon after leaves one file or the other whole; the committing thread
    // waits for that to start, about a tenth of a second per 300 MB.
    CrashSafe,
    // The earlier file leaves the target's name first, so the file system
    // sees a new file, not a replaced one, and the commit costs nothing
    // however large the file. A system crash soon after may leave neither
    // whole: for files whose loss then costs little, such as logs.
    Quick,
  };

  explicit CAtomicFile(std::string targetPath, std::ios::openmode mode = std::ios::binary,
                       Replacement replacement = Replacement::CrashSafe);
  ~CAtomicFile();
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;

  // In a failed state when the temporary file could not be created (for
  // example when the folder does not exist).
  std::ofstream& stream() noexcept { return stream_; }
  const std::string& targetPath() const noexcept { return targetPath_; }

  // Raises "Could not write the file: " + the target when a write failed or
  // the rename did not succeed; the target is then untouched.
  void commit();
  // Drops the temporary file; the target is untouched.
  void discard() noexcept;

private:
  // Renames the temporary file to the target; false when it could not.
  bool moveIntoPlace();

  std::string targetPath_;
  std::string temporaryPath_;
  std::ofstream stream_;
  Replacement replacement_;
  bool done_ = false;
};
