#include "table/table_pieces.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <istream>
#include <new>
#include <streambuf>

#include "base/file_system.h"
#include "base/utf8.h"
#include "table/table.h"

namespace {

// Pieces small enough that every thread gets several (the last ones to end
// then wait for little), large enough that a piece's setup is nothing to it.
constexpr std::uint64_t kMinPieceBytes = std::uint64_t{256} << 10;
constexpr std::uint64_t kMaxPieceBytes = std::uint64_t{2} << 20;
constexpr std::size_t kReadBlockBytes = std::size_t{1} << 20;

// A stream over bytes that someone else keeps.
class CSpanStream : public std::istream {
public:
  CSpanStream(const char* begin, std::size_t size) : std::istream(&buffer_), buffer_(begin, size) {}

private:
  class CBuffer : public std::streambuf {
  public:
    CBuffer(const char* begin, std::size_t size) {
      char* at = const_cast<char*>(begin);
      setg(at, at, at + size);
    }
  };
  CBuffer buffer_;
};

// The file's bytes, read on the pool's threads; null when they cannot be
// read so (one reader then says why).
std::unique_ptr<char[]> readWhole(const std::string& path, std::size_t size, CWorkerPool& pool) {
  IFileSystem& files = fileSystem();
  const int file = files.openForReading(path);
  if (file < 0) return nullptr;
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[size]);
  if (!bytes) {
    files.close(file);
    return nullptr;
  }
  std::atomic<bool> failed{false};
  pool.run((size + kReadBlockBytes - 1) / kReadBlockBytes, [&](std::size_t block) {
    std::size_t done = block * kReadBlockBytes;
    const std::size_t end = std::min(size, done + kReadBlockBytes);
    while (done < end && !failed.load(std::memory_order_relaxed)) {
      const std::int64_t count = files.readAt(file, bytes.get() + done, end - done, done);
      if (count <= 0) {
        failed = true;
        break;
      }
      done += static_cast<std::size_t>(count);
    }
  });
  files.close(file);
  if (failed) return nullptr;
  return bytes;
}

// The pieces are cut from the table held whole in memory: a table larger
// than an eighth of the machine's memory is read as it streams, by one
// reader, rather than pushing the network it makes out of memory.
std::uintmax_t largestHeldTable() {
  return std::min<std::uintmax_t>(std::uintmax_t{1} << 40, fileSystem().physicalMemoryBytes() / 8);
}

}  // namespace

CTablePieces::~CTablePieces() = default;

std::unique_ptr<CTablePieces> CTablePieces::cut(const CTable& table, CWorkerPool& pool, const CTableCut& sizes) {
  const std::uint64_t minimum = std::max<std::uint64_t>(1, sizes.minimumBytes);
  if (pool.threadCount() <= 1) return nullptr;
  const TextEncoding encoding = table.format.encoding;
  if (encoding != TextEncoding::Detect && encoding != TextEncoding::Utf8 && encoding != TextEncoding::Bytes) {
    return nullptr;
  }
  std::unique_ptr<CTablePieces> pieces(new CTablePieces());
  pieces->pool_ = &pool;
  if (const std::shared_ptr<const std::string> copy = table.copy()) {
    // Already in memory, as it was read once.
    if (copy->size() < minimum) return nullptr;
    pieces->bytes_ = std::shared_ptr<const char>(copy, copy->data());
    pieces->size_ = copy->size();
  } else {
    std::error_code error;
    if (!std::filesystem::is_regular_file(table.path, error)) return nullptr;
    const std::uintmax_t fileSize = std::filesystem::file_size(table.path, error);
    if (error || fileSize < minimum || fileSize > largestHeldTable()) return nullptr;
    pieces->size_ = static_cast<std::uint64_t>(fileSize);
    std::unique_ptr<char[]> whole = readWhole(table.path, static_cast<std::size_t>(fileSize), pool);
    if (!whole) return nullptr;
    pieces->bytes_ = std::shared_ptr<const char>(whole.release(), std::default_delete<char[]>());
  }
  const auto size = static_cast<std::size_t>(pieces->size_);
  const char* const bytes = pieces->bytes_.get();

  // A first line ended by a CR alone makes CRs line ends; UTF-16 is
  // recognised by its mark. Both are left to one reader.
  const char* firstBreak = std::find_if(bytes, bytes + size, [](char c) { return c == '\r' || c == '\n'; });
  if (firstBreak != bytes + size && *firstBreak == '\r' && (firstBreak + 1 == bytes + size || firstBreak[1] != '\n')) {
    return nullptr;
  }
  if (encoding == TextEncoding::Detect && size >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    return nullptr;
  }

  // The header, by the reader every pass begins with.
  {
    const std::unique_ptr<CTokenizer> header = table.openRowPass();
    pieces->rowsStart_ = header->bytesConsumed();
    if (header->delimiters().size() != 1) return nullptr;
    pieces->delimiter_ = header->delimiters()[0];
  }
  if (pieces->rowsStart_ > size) return nullptr;
  pieces->headerLineEnds_ = pieces->countLineEnds(0, pieces->rowsStart_);

  const std::uint64_t rowsBytes = size - pieces->rowsStart_;
  std::uint64_t pieceBytes = sizes.pieceBytes;
  if (pieceBytes == 0) {
    pieceBytes =
        std::clamp<std::uint64_t>(rowsBytes / (std::uint64_t{pool.threadCount()} * 8), kMinPieceBytes, kMaxPieceBytes);
  }
  pieces->pieceBytes_ = pieceBytes;
  std::vector<std::uint64_t>& cuts = pieces->cuts_;
  cuts.push_back(pieces->rowsStart_);
  for (std::uint64_t at = pieces->rowsStart_ + pieceBytes; at < size; at += pieceBytes) {
    if (at <= cuts.back()) continue;
    const void* feed = std::memchr(bytes + at - 1, '\n', size - (at - 1));
    if (feed == nullptr) break;
    const auto next = static_cast<std::uint64_t>(static_cast<const char*>(feed) - bytes) + 1;
    if (next >= size) break;
    if (next > cuts.back()) cuts.push_back(next);
    at = std::max(at, next);
  }
  cuts.push_back(size);

  // UTF-8 throughout, or the table is converted as it is read and its
  // lengths and messages are one reader's to give. Each piece starts after a
  // line feed, so no character is cut. The line ends before each cut let
  // every piece count its lines from the table's first.
  const bool checkUtf8 = encoding != TextEncoding::Bytes;
  std::atomic<bool> valid{!checkUtf8 || isValidUtf8(std::string_view(bytes, pieces->rowsStart_))};
  std::vector<std::int64_t>& cutLines = pieces->cutLines_;
  cutLines.assign(cuts.size(), 0);
  pool.run(pieces->pieceCount(), [&](std::size_t i) {
    if (!valid.load(std::memory_order_relaxed)) return;
    cutLines[i + 1] = pieces->countLineEnds(cuts[i], cuts[i + 1]);
    if (checkUtf8 && !isValidUtf8(std::string_view(bytes + cuts[i], cuts[i + 1] - cuts[i]))) valid = false;
  });
  if (!valid) return nullptr;
  cutLines[0] = pieces->headerLineEnds_;
  for (std::size_t i = 1; i < cutLines.size(); ++i) cutLines[i] += cutLines[i - 1];
  return pieces;
}

std::unique_ptr<CTokenizer> CTablePieces::rowsFrom(std::uint64_t from, std::int64_t linesBefore) const {
  std::vector<char> block;
  {
    const std::lock_guard<std::mutex> lock(blocksMutex_);
    if (!blocks_.empty()) {
      block = std::move(blocks_.back());
      blocks_.pop_back();
    }
  }
  auto tokenizer = std::make_unique<CTokenizer>(
      std::make_unique<CSpanStream>(bytes_.get() + from, static_cast<std::size_t>(size_ - from)), std::move(block));
  tokenizer->readAsTableRows(delimiter_);
  tokenizer->countLinesFrom(linesBefore);
  return tokenizer;
}

void CTablePieces::keepBlock(CTokenizer* tokenizer) const {
  if (tokenizer == nullptr) return;
  std::vector<char> block = tokenizer->releaseBlock();
  const std::lock_guard<std::mutex> lock(blocksMutex_);
  blocks_.push_back(std::move(block));
}

std::int64_t CTablePieces::countLineEnds(std::uint64_t from, std::uint64_t to) const noexcept {
  return std::count(bytes_.get() + from, bytes_.get() + to, '\n');
}

std::int64_t CTablePieces::linesBefore(std::uint64_t at) const noexcept {
  const auto after = std::upper_bound(cuts_.begin(), cuts_.end(), at);
  const auto cut = static_cast<std::size_t>(after - cuts_.begin()) - 1;
  return cutLines_[cut] + countLineEnds(cuts_[cut], at);
}
