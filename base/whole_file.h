#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CWorkerPool;

// Gives back the memory of a file read whole. The system takes a while over
// each page it takes back, so the pages of a large file are dropped on the
// threads of the pool it was read on first.
struct CWholeFileRelease {
  std::size_t size = 0;
  CWorkerPool* pool = nullptr;  // outlives the file
  void operator()(char* bytes) const noexcept;
};

// A file read whole into memory, for readers that cut it into pieces.
struct CWholeFile {
  std::unique_ptr<char[], CWholeFileRelease> bytes;
  std::size_t size = 0;

  std::string_view text() const noexcept { return std::string_view(bytes.get(), size); }
};

// The regular file at `path` of at least `leastBytes` bytes, read in blocks
// on `pool`'s threads; `pool` must outlive the file. Nothing (nullopt) for
// anything else: a smaller file, a FIFO or device, a file that cannot be
// opened or read whole; the caller's reader then reads it as a stream and
// says what fails.
std::optional<CWholeFile> readWholeFile(const std::string& path, std::size_t leastBytes, CWorkerPool& pool);
