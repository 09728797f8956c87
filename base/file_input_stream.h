#pragma once

#include <istream>
#include <memory>
#include <string>

// A file read as a stream through the file system in force (fileSystem()),
// so that a test's failing disk reaches every reader that takes a stream.
// A file that cannot be opened leaves the stream failed from the start; a
// read the disk fails leaves it bad, never merely at its end, so that a
// reader tells a bad disk from a short file.
class CFileInputStream : public std::istream {
public:
  explicit CFileInputStream(const std::string& path);
  ~CFileInputStream() override;
  CFileInputStream(const CFileInputStream&) = delete;
  CFileInputStream& operator=(const CFileInputStream&) = delete;

  bool is_open() const noexcept;

private:
  class CBuffer;
  std::unique_ptr<CBuffer> buffer_;
};
