/*
 * Gives input that may be a stream a path that can be opened, and keeps its first bytes in head_.
 * Standard input redirected from a regular file is used in place; anything else is copied into a
 * file in memory or, failing that, a temporary one. The copy lasts as long as the object, so path_
 * must not be used after it is destroyed.
 */
#include "app/cli/standard_input.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "base/file_system.h"
#include "base/nsp_exception.h"
#include "base/stream_budget.h"
#include "base/text.h"

namespace {

constexpr std::size_t kHeadBytes = 4096;

// Atomic, so that threads of one process draw different numbers; the process id in the name
// separates processes.
std::atomic<unsigned> temporaryCount{0};

// A new file of this process in the temporary folder; -1 when none can be
// made, its path in `name`.
int createTemporary(std::string& name) {
  std::error_code failed;
  const std::string folder = std::filesystem::temp_directory_path(failed).string();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    name = folder + "/tabulink-input-" + std::to_string(::getpid()) + "-" + std::to_string(temporaryCount.fetch_add(1));
    const int file = fileSystem().createNew(name, 0600);
    // Only a name already taken is worth another try; any other error would meet the next name
    // too.
    if (file >= 0 || errno != EEXIST) return file;
  }
  return -1;
}

[[noreturn]] void raiseUnreadable(const std::string& given) {
  throw nsp_exception(given == "-" ? std::string("Could not read standard input") : std::string(kCouldNotOpenText));
}

}  // namespace

CStandardInputFile::CStandardInputFile(const std::string& given) {
  // Redirected from a file at its start: that file is read as it is.
  IFileSystem& files = fileSystem();
  constexpr int kInput = IFileSystem::kStandardInputFile;
  // At any other position only the rest of the file is the input, so that goes through the copy.
  if (given == "-" && files.regularFileSize(kInput) && files.position(kInput) == std::uint64_t{0}) {
    path_ = "/dev/stdin";
    std::vector<char> head(kHeadBytes);
    const std::int64_t count = files.readAt(kInput, head.data(), head.size(), 0);
    if (count < 0) raiseUnreadable(given);
    head_.assign(head.data(), static_cast<std::size_t>(count));
    return;
  }
  // A file in memory where the system has one; else a temporary file.
  file_ = files.createInMemory("tabulink-standard-input");
  if (file_ >= 0) path_ = "/proc/self/fd/" + std::to_string(file_);
  if (file_ < 0) {
    std::string name;
    file_ = createTemporary(name);
    if (file_ < 0) raiseUnreadable(given);
    path_ = name;
    removeAtEnd_ = true;
  }
  try {
    copyInput(given);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the file is given up
    // here.
    release();
    throw;
  }
}

void CStandardInputFile::copyInput(const std::string& given) {
  const bool standardInput = given == "-";
  IFileSystem& files = fileSystem();
  const int from = standardInput ? IFileSystem::kStandardInputFile : files.openForReading(given);
  if (from < 0) raiseUnreadable(given);
  bool read = false;
  try {
    read = readStreamWithinLimit(from, given, [&](const char* bytes, std::size_t size) {
      // Fills up across chunks: two of 3000 bytes add 3000 and then 1096.
      if (head_.size() < kHeadBytes) head_.append(bytes, std::min(size, kHeadBytes - head_.size()));
      if (!files.write(file_, bytes, size)) raiseUnreadable(given);
    });
  } catch (...) {
    // Only a descriptor opened here is closed; standard input stays open.
    if (!standardInput) files.close(from);
    throw;
  }
  if (!standardInput) files.close(from);
  if (!read) raiseUnreadable(given);
}

CStandardInputFile::~CStandardInputFile() { release(); }

void CStandardInputFile::release() noexcept {
  if (file_ >= 0) fileSystem().close(file_);
  if (removeAtEnd_) fileSystem().remove(path_);
  // Reset so that a second call does nothing.
  file_ = -1;
  removeAtEnd_ = false;
}
