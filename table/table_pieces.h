#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "base/tokenizer.h"
#include "base/worker_pool.h"
#include "table/table_cut.h"

class CTable;

// A large table cut into pieces at line starts, so that its rows are split
// and their cells worked on by the worker pool's threads while what must keep
// table order is done on the caller.
//
// A cut may fall inside a quoted field that runs over lines, or among lines
// passed over as empty, where the line after it does not start a row. Each
// piece is read from its cut as if a row started there; the pieces are then
// taken in table order, and a piece whose cut is not where the piece before
// it really ended is read again from there, on the caller. So the rows come
// out exactly as one reader over the whole table gives them, whatever the
// cuts, and only a cut that was wrong costs a piece read twice.
//
// Only tables read the same way from any line start are cut: a regular file
// (at most an eighth of the machine's memory, since it is held whole) or the
// copy held of a table that reads once, such as standard input, in UTF-8
// (given, or detected with every byte valid) or taken as bytes, whose first
// line ends with a line feed. Any other table is read whole by one thread,
// as it streams.
class CTablePieces {
public:
  // What every piece holds whatever its reader collects.
  struct CPiece {
    std::uint64_t begin = 0;       // where its first row is looked for
    std::uint64_t end = 0;         // after its last row's line end
    std::int64_t lineEnds = 0;     // line ends in [begin, end)
    std::int64_t linesBefore = 0;  // line ends before `begin`, which the tokenizer's lineNumber() counts too
    std::exception_ptr failure;    // raised once the rows before it are taken
  };

  // The pieces of `table` as `sizes` says, or null when it is smaller, when
  // `pool` has one thread, or when the table is not read the same from any
  // line start.
  static std::unique_ptr<CTablePieces> cut(const CTable& table, CWorkerPool& pool, const CTableCut& sizes);
  ~CTablePieces();

  // Reads the rows piece by piece: readRow(piece, tokenizer) on the pool's
  // threads reads one row of a piece into it and answers false at the end of
  // the table (the tokenizer is past the header, at the piece's first row,
  // and counts its lines from the table's first, as one reader would);
  // consume(piece) then gets the pieces on the caller in table order. A
  // piece that failed is raised after it was consumed. Only a few pieces a
  // thread are read ahead of the one consumed, so that their rows never hold
  // much of the table.
  template <typename Piece, typename ReadRow, typename Consume>
  void read(ReadRow&& readRow, Consume&& consume) const;
  // The same, with prepare(piece) on the pool's threads for a few pieces at
  // a time, once they are read in table order and none is being consumed,
  // before each of them is consumed: the work that reads what consume
  // changes.
  template <typename Piece, typename ReadRow, typename Prepare, typename Consume>
  void read(ReadRow&& readRow, Prepare&& prepare, Consume&& consume) const;
  // The same a batch of a few pieces at a time: prepare(piece) on the
  // pool's threads for each piece of a batch, once its pieces are read in
  // table order and none is being consumed, then consumeBatch(pieces), a
  // std::span of them in table order, on the caller. prepare does the work
  // that reads what consumeBatch changes. A batch ends with a piece that
  // failed. The first batches are small, a piece and then twice as many
  // each time up to a thread's worth, unless `fullBatches`: what
  // consumeBatch makes of one (such as nodes) prepare may find for the next,
  // where it is work saved for a consumer on the caller.
  template <typename Piece, typename ReadRow, typename Prepare, typename ConsumeBatch>
  void readBatches(ReadRow&& readRow, Prepare&& prepare, ConsumeBatch&& consumeBatch,
                   bool fullBatches = false) const;

  // The parts of read, for a caller that reads a few pieces at a time on
  // the threads and takes them in order itself: piece `index` read from
  // `from`, which is cutAt(index) or, when the piece before it ended
  // elsewhere, where it ended (then it is read again so). The first piece
  // starts at rowsStart().
  template <typename Piece, typename ReadRow>
  void readPiece(std::size_t index, std::uint64_t from, Piece& piece, ReadRow& readRow) const {
    readPiece(piece, from, cuts_[index + 1], readRow);
  }
  std::uint64_t cutAt(std::size_t index) const noexcept { return cuts_[index]; }

  std::size_t pieceCount() const noexcept { return cuts_.size() - 1; }
  std::uint64_t tableBytes() const noexcept { return size_; }
  // Where the first row is looked for: after the header of a row pass.
  std::uint64_t rowsStart() const noexcept { return rowsStart_; }
  // About how long a piece is.
  std::uint64_t pieceBytes() const noexcept { return pieceBytes_; }

private:
  CTablePieces() = default;
  std::unique_ptr<CTokenizer> rowsFrom(std::uint64_t from, std::int64_t linesBefore) const;
  // Keeps the block of a piece's tokenizer for the next piece's.
  void keepBlock(CTokenizer* tokenizer) const;
  template <typename Piece, typename ReadRow>
  void readPiece(Piece& piece, std::uint64_t from, std::uint64_t until, ReadRow& readRow) const;
  std::int64_t countLineEnds(std::uint64_t from, std::uint64_t to) const noexcept;
  // Line ends before `at`, from the count before the nearest cut.
  std::int64_t linesBefore(std::uint64_t at) const noexcept;

  CWorkerPool* pool_ = nullptr;
  std::shared_ptr<const char> bytes_;  // the file read whole, or the table's copy
  std::uint64_t size_ = 0;
  std::uint64_t rowsStart_ = 0;
  std::int64_t headerLineEnds_ = 0;
  char delimiter_ = ',';
  std::uint64_t pieceBytes_ = 0;
  std::vector<std::uint64_t> cuts_;     // piece i spans [cuts_[i], cuts_[i + 1])
  std::vector<std::int64_t> cutLines_;  // line ends before each cut
  mutable std::mutex blocksMutex_;
  mutable std::vector<std::vector<char>> blocks_;
};

template <typename Piece, typename ReadRow>
void CTablePieces::readPiece(Piece& piece, std::uint64_t from, std::uint64_t until, ReadRow& readRow) const {
  piece.begin = from;
  piece.end = from;
  if (from >= until) return;
  piece.linesBefore = linesBefore(from);
  std::unique_ptr<CTokenizer> tokenizer;
  try {
    tokenizer = rowsFrom(from, piece.linesBefore);
    while (from + tokenizer->bytesConsumed() < until) {
      if (!readRow(piece, *tokenizer)) break;
    }
    piece.end = from + tokenizer->bytesConsumed();
  } catch (...) {
    piece.failure = std::current_exception();
    keepBlock(tokenizer.get());
    return;
  }
  keepBlock(tokenizer.get());
  piece.lineEnds = linesBefore(piece.end) - piece.linesBefore;
}

template <typename Piece, typename ReadRow, typename Consume>
void CTablePieces::read(ReadRow&& readRow, Consume&& consume) const {
  read<Piece>(
      readRow, [](Piece&) {}, consume);
}

template <typename Piece, typename ReadRow, typename Prepare, typename Consume>
void CTablePieces::read(ReadRow&& readRow, Prepare&& prepare, Consume&& consume) const {
  readBatches<Piece>(readRow, prepare, [&](std::span<Piece> batch) {
    for (Piece& piece : batch) consume(piece);
  });
}

template <typename Piece, typename ReadRow, typename Prepare, typename ConsumeBatch>
void CTablePieces::readBatches(ReadRow&& readRow, Prepare&& prepare, ConsumeBatch&& consumeBatch,
                               bool fullBatches) const {
  std::uint64_t expected = rowsStart_;
  // The pieces are read ahead on the pool's threads while the caller
  // prepares and consumes the ones before them, a batch at a time.
  std::size_t batchSize = fullBatches ? pool_->threadCount() : 1;
  std::vector<Piece> batch;
  batch.reserve(pool_->threadCount());
  const auto takeBatch = [&] {
    pool_->run(batch.size(), [&](std::size_t k) { prepare(batch[k]); });
    // Its failure is kept: consumeBatch may take the pieces.
    const std::exception_ptr failure = batch.back().failure;
    consumeBatch(std::span<Piece>(batch));
    if (failure) std::rethrow_exception(failure);
    batch.clear();
    batchSize = std::min<std::size_t>(2 * batchSize, pool_->threadCount());
  };
  pool_->produceInOrder<Piece>(
      pieceCount(),
      [&](std::size_t i) {
        Piece piece;
        readPiece(piece, cuts_[i], cuts_[i + 1], readRow);
        return piece;
      },
      [&](std::size_t i, Piece& piece) {
        if (piece.begin != expected) {
          piece = Piece();
          readPiece(piece, expected, cuts_[i + 1], readRow);
        }
        expected = piece.end;
        batch.push_back(std::move(piece));
        if (batch.size() == batchSize || batch.back().failure || i + 1 == pieceCount()) takeBatch();
      },
      2 * pool_->threadCount());
}
