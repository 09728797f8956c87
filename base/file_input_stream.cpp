/*
 * Puts a stream buffer over the file system in force, so that ordinary stream reads end in that
 * file system's read(). Small reads are served from one block, which underflow() refills once it
 * is used up; xsgetn() drains the block before it goes to the file. The end of the file travels as
 * a count of 0 and a failed read as an exception out of readSome(), which keeps the two apart up
 * to the reader.
 */
#include "base/file_input_stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <streambuf>

#include "base/file_system.h"

// Reads in blocks of its own; a large read goes straight into the reader's
// memory, as the reader's blocks are large.
class CFileInputStream::CBuffer : public std::streambuf {
public:
  explicit CBuffer(const std::string& path)
      : files_(fileSystem()), file_(files_.openForReading(path)), block_(new char[kSize]) {
    // An empty get area: the first read finds nothing in the block and has to fetch.
    setg(block_.get(), block_.get(), block_.get());
  }
  ~CBuffer() override {
    if (file_ >= 0) files_.close(file_);
  }
  CBuffer(const CBuffer&) = delete;
  CBuffer& operator=(const CBuffer&) = delete;

  bool isOpen() const noexcept { return file_ >= 0; }

protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::size_t count = readSome(block_.get(), kSize);
    setg(block_.get(), block_.get(), block_.get() + count);
    return count == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
  }

  std::streamsize xsgetn(char* into, std::streamsize wanted) override {
    auto left = static_cast<std::size_t>(wanted);
    while (left > 0) {
      if (gptr() == egptr()) {
        // With 10 bytes in the block and 70000 wanted, the 10 are copied first and 69990 asked for
        // directly. If 65536 of them come, the last 4454 go through the block, so that what
        // follows them is kept for the next read.
        if (left >= kSize) {
          const std::size_t count = readSome(into, left);
          if (count == 0) break;
          into += count;
          left -= count;
          continue;
        }
        if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
      }
      const std::size_t count = std::min(left, static_cast<std::size_t>(egptr() - gptr()));
      std::memcpy(into, gptr(), count);
      gbump(static_cast<int>(count));
      into += count;
      left -= count;
    }
    return wanted - static_cast<std::streamsize>(left);
  }

private:
  static constexpr std::size_t kSize = std::size_t{1} << 16;

  // Up to `count` bytes, 0 at the end. A failed read throws, which the
  // stream turns into its bad state.
  std::size_t readSome(char* into, std::size_t count) {
    if (file_ < 0) return 0;
    const std::int64_t n = files_.read(file_, into, count);
    if (n < 0) throw std::runtime_error("read failed");
    return static_cast<std::size_t>(n);
  }

  // Declared before file_, which is opened through it; the file is closed by the file system that
  // opened it, even if another is in force by then.
  IFileSystem& files_;
  int file_;
  std::unique_ptr<char[]> block_;
};

CFileInputStream::CFileInputStream(const std::string& path)
    : std::istream(nullptr), buffer_(std::make_unique<CBuffer>(path)) {
  // The base is made before buffer_ and so starts without a buffer, which sets badbit. rdbuf()
  // clears the state, so the failbit of a file that did not open has to be set after it.
  rdbuf(buffer_.get());
  if (!buffer_->isOpen()) setstate(std::ios::failbit);
}

CFileInputStream::~CFileInputStream() = default;

bool CFileInputStream::is_open() const noexcept { return buffer_->isOpen(); }
