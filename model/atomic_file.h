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
  explicit CAtomicFile(std::string targetPath, std::ios::openmode mode = std::ios::binary);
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
  std::string targetPath_;
  std::string temporaryPath_;
  std::ofstream stream_;
  bool done_ = false;
};
