#pragma once

// Standard input given as "-" to a reader that takes a file by its path
// (a network or graph file): held as a file of its own for as long as the
// command runs, so that a reader may open it, look at its start and read it
// on several threads as it does any file.

#include <string>
#include <string_view>

class CStandardInputFile {
public:
  // Takes all of standard input, in large blocks. Raises nsp_exception
  // "Could not read standard input" when it cannot be read or held.
  CStandardInputFile();
  ~CStandardInputFile();
  CStandardInputFile(const CStandardInputFile&) = delete;
  CStandardInputFile& operator=(const CStandardInputFile&) = delete;

  // The path the readers open.
  const std::string& path() const noexcept { return path_; }
  // Its first bytes (up to a few kilobytes), to tell its format by.
  const std::string& head() const noexcept { return head_; }

private:
  void copyStandardInput();
  void release() noexcept;

  int file_ = -1;
  std::string path_;
  std::string head_;
  bool removeAtEnd_ = false;  // a named temporary file
};
