#pragma once

// Standard input given as "-", or another input that reads only once (a
// pipe, a device), to a reader that takes a file by its path (a network or
// graph file): held as a file of its own for as long as the command runs, so
// that a reader may open it, look at its start and read it on several
// threads as it does any file. It may hold at most streamByteLimit() bytes.

#include <string>
#include <string_view>

class CStandardInputFile {
public:
  // Takes all of `given` ("-": standard input), in large blocks. Raises
  // nsp_exception "Could not read standard input" (or "Could not open the
  // file") when it cannot be read or held, and the limit's message when it
  // holds more.
  explicit CStandardInputFile(const std::string& given = "-");
  ~CStandardInputFile();
  CStandardInputFile(const CStandardInputFile&) = delete;
  CStandardInputFile& operator=(const CStandardInputFile&) = delete;

  // The path the readers open.
  const std::string& path() const noexcept { return path_; }
  // Its first bytes (up to a few kilobytes), to tell its format by.
  const std::string& head() const noexcept { return head_; }

private:
  void copyInput(const std::string& given);
  void release() noexcept;

  int file_ = -1;
  std::string path_;
  std::string head_;
  bool removeAtEnd_ = false;  // a named temporary file
};
