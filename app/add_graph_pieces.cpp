#include "app/add_graph_pieces.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_log.h"
#include "app/edge_batch.h"
#include "app/graph_piece.h"
#include "app/graph_row_rule.h"
#include "app/new_node_maker.h"
#include "app/passed_over_report.h"
#include "app/progress_pass.h"
#include "app/row_pass_counts.h"
#include "base/serial_worker.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "model/node_id_key.h"
#include "table/table.h"
#include "table/table_pieces.h"

// Every piece goes through the same steps, whoever reads it:
//   1. its rows are read: each row's cells, its weight, and with a report
//      its line and its text as read;
//   2. its cells are keyed and looked up in the node sets;
//   3. the nodes of its cells not found are looked up again and made, in
//      table order: the order one reader makes them;
//   4. its rows are set from their nodes by the row rule, making its log
//      lines, edges and rows passed over;
//   5. its counts, progress, report lines and edges are handed on, and its
//      log lines written, in table order.
// The pieces of a table cut for the worker pool are read and looked up on
// the threads, a few at a time, while the caller has the nodes of the
// pieces before them made, on the threads too when they are many
// (CTablePieces::readBatches, CNewNodeMaker); a thread's worth of those then
// has its rows set on the threads, and its log lines go to a thread of
// their own, which writes them while the pass goes on. A table that is not cut is read by one reader on the caller, a
// piece of rows at a time: its nodes are made as they are looked up, and its
// log lines go straight to the log.

namespace {

constexpr std::int32_t kNotFound = -3;  // a node to find again or make

// The index entries of the cells this far ahead are asked for before a
// look-up, so that the look-ups wait for memory together.
constexpr std::size_t kLookAhead = 16;

// The rows of a piece of a table read by one reader: enough that a piece's
// steps cost nothing to begin, few enough that its cells stay in the cache.
constexpr std::size_t kStreamPieceRows = std::size_t{1} << 12;

using CWindow = std::vector<CGraphPiece>;

// Pieces handed on, whose buffers the pieces read next take.
class CSpareBuffers {
public:
  void give(CGraphPiece&& piece) {
    piece.clearRows();
    const std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(piece));
  }
  void take(CGraphPiece& piece) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return;
    piece.swapBuffers(spare_.back());
    spare_.pop_back();
  }

private:
  std::mutex mutex_;
  std::vector<CGraphPiece> spare_;
};

// Lines of the log, written straight into a piece's buffer, sized first for
// the longest lines its rows can make.
class CLogWriter {
public:
  CLogWriter(CGraphPiece& piece, std::size_t bytes) : piece_(piece) {
    if (bytes > piece_.logCapacity) {
      piece_.log.reset(new char[bytes]);
      piece_.logCapacity = bytes;
    }
    at_ = piece_.log.get();
  }
  ~CLogWriter() { piece_.logSize = static_cast<std::size_t>(at_ - piece_.log.get()); }
  CLogWriter(const CLogWriter&) = delete;
  CLogWriter& operator=(const CLogWriter&) = delete;

  template <typename... Texts>
  void line(const Texts&... texts) {
    ((at_ = copy(at_, std::string_view(texts))), ...);
    at_ = copy(at_, CCommandLog::kLineEnd);
  }

private:
  static char* copy(char* at, std::string_view text) noexcept {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
  }
  CGraphPiece& piece_;
  char* at_ = nullptr;
};

class CGraphPieces {
public:
  // Without a pool for one reader on the caller.
  CGraphPieces(const CGraphPass& pass, CWorkerPool* pool)
      : pass_(pass),
        pool_(pool),
        weighted_(pass.options.weightColumn >= 0),
        valued_(weighted_ || pass.options.duplicates != DuplicatePolicy::Last || pass.options.undirected) {}

  // The pieces of a table cut for the pool.
  void readAll(const CTablePieces& pieces);
  // The rows of one reader, a piece of them at a time on the caller.
  void readAll(CTokenizer& tokenizer, std::uint64_t tableBytes);

private:
  bool readRow(CGraphPiece& piece, CTokenizer& tokenizer);
  // Reads a row's cells, its line and its text, for a report.
  bool readListedRow(CGraphPiece& piece, CTokenizer& tokenizer, std::int64_t& line);
  CNodeSet& setOf(std::size_t cell) const noexcept { return cell % 2 == 0 ? pass_.sources : pass_.targets; }
  bool badWeight(const CGraphPiece& piece, std::size_t row) const noexcept {
    return weighted_ && weightPassesOver(piece.values[row]);
  }
  // Step 2; with `makeMissing` step 3 at once, for a reader on the caller.
  void lookUp(CGraphPiece& piece, bool makeMissing) const;
  void makeNodes(CGraphPiece& piece) const;
  // Step 4, its log lines and edges kept in the piece to be handed on; or
  // straight away, its lines into `log` and its edges to addEdge(source,
  // target, value).
  void setRows(CGraphPiece& piece) const;
  template <typename Log, typename AddEdge>
  void setRows(CGraphPiece& piece, Log& log, const AddEdge& addEdge) const;
  void handOn(const CGraphPiece& piece) const;
  // Reserves the edges of a table of `tableBytes` by the first rows read.
  void expectEdges(std::uint64_t rowBytes, std::size_t rows, std::uint64_t tableBytes) const;
  // Sets the rows of `settled` on the threads and hands them on; their log
  // lines go to `logWriter`, which writes them while the pass goes on: the
  // log of a large table takes as long to write as its rows to read.
  void settle(CWindow& settled, CSerialWorker& logWriter);
  // The log lines of `window`, handed on before; its pieces then go to the
  // spares.
  void writeLog(CWindow& window);

  const CGraphPass& pass_;
  CWorkerPool* const pool_;
  const bool weighted_;
  const bool valued_;
  CSpareBuffers spares_;
};

bool CGraphPieces::readRow(CGraphPiece& piece, CTokenizer& tokenizer) {
  std::string_view weight;
  std::int64_t line = 0;
  if (pass_.report != nullptr) {
    if (!readListedRow(piece, tokenizer, line)) return false;
    weight = piece.weight;
  } else if (weighted_ ? !CTable::readRowCells(tokenizer, pass_.sourceColumn, pass_.targetColumn,
                                               pass_.options.weightColumn, piece.source, piece.target, weight)
                       : !CTable::readRowCells(tokenizer, pass_.sourceColumn, pass_.targetColumn, piece.source,
                                               piece.target)) {
    return false;
  }
  if (piece.rowEnds.capacity() == 0) spares_.take(piece);
  if (weighted_) piece.values.push_back(wholeNumber(weight));
  if (pass_.report != nullptr) {
    piece.lines.push_back(line);
    piece.texts += piece.text;
    piece.textEnds.push_back(piece.texts.size());
  }
  piece.cells += piece.source;
  piece.cellEnds.push_back(piece.cells.size());
  piece.cells += piece.target;
  piece.cellEnds.push_back(piece.cells.size());
  piece.rowEnds.push_back(piece.begin + tokenizer.bytesConsumed());
  return true;
}

bool CGraphPieces::readListedRow(CGraphPiece& piece, CTokenizer& tokenizer, std::int64_t& line) {
  const int columns[] = {pass_.sourceColumn, pass_.targetColumn, pass_.options.weightColumn};
  std::string* const cells[] = {&piece.source, &piece.target, &piece.weight};
  return CTable::readRow(tokenizer, columns, cells, line, &piece.text);
}

void CGraphPieces::lookUp(CGraphPiece& piece, bool makeMissing) const {
  const std::size_t count = piece.cellEnds.size();
  // The keys of the cells from i on, up to kLookAhead of them.
  std::array<CNodeIdKey, kLookAhead> keys;
  const auto keyAhead = [&](std::size_t i) {
    if (i >= count) return;
    keys[i % kLookAhead] = nodeIdKey(piece.cell(i));
    setOf(i).prefetchNode(keys[i % kLookAhead]);
  };
  piece.nodes.assign(count, kEmptyCell);
  for (std::size_t i = 0; i < kLookAhead; ++i) keyAhead(i);
  for (std::size_t i = 0; i < count; ++i) {
    const CNodeIdKey key = keys[i % kLookAhead];
    keyAhead(i + kLookAhead);
    const std::string_view cell = piece.cell(i);
    if (cell.empty() || badWeight(piece, i / 2)) continue;
    if (makeMissing) {
      bool appended = false;
      piece.nodes[i] = setOf(i).findOrAppendNode(cell, key, appended);
      if (appended) {
        piece.made.push_back(static_cast<std::uint32_t>(i));
        ++piece.counts.nodesCreated;
      }
      continue;
    }
    const std::int32_t found = setOf(i).findNode(cell, key);
    if (found >= 0) {
      piece.nodes[i] = found;
    } else if (!pass_.createNodes) {
      piece.nodes[i] = kMissingNode;
    } else {
      piece.nodes[i] = kNotFound;
      piece.notFound.push_back(static_cast<std::uint32_t>(i));
      piece.notFoundKeys.push_back(key);
    }
  }
}

void CGraphPieces::makeNodes(CGraphPiece& piece) const {
  const std::size_t count = piece.notFound.size();
  const auto keyAhead = [&](std::size_t i) {
    if (i < count) setOf(piece.notFound[i]).prefetchNode(piece.notFoundKeys[i]);
  };
  for (std::size_t i = 0; i < kLookAhead; ++i) keyAhead(i);
  for (std::size_t i = 0; i < count; ++i) {
    keyAhead(i + kLookAhead);
    const std::uint32_t cell = piece.notFound[i];
    bool appended = false;
    piece.nodes[cell] = setOf(cell).findOrAppendNode(piece.cell(cell), piece.notFoundKeys[i], appended);
    if (appended) {
      piece.made.push_back(cell);
      ++piece.counts.nodesCreated;
    }
  }
}

void CGraphPieces::setRows(CGraphPiece& piece) const {
  // A row logs its edge and at most two new nodes, each line naming its cells.
  const std::size_t typeBytes = std::max(pass_.sources.key.type.size(), pass_.targets.key.type.size());
  CLogWriter log(piece, 2 * piece.cells.size() + piece.rowCount() * (96 + 2 * typeBytes));
  piece.edgeCells.reserve(piece.rowCount());
  if (valued_) piece.edgeValues.reserve(piece.rowCount());
  setRows(piece, log, [&](std::int32_t source, std::int32_t target, float value) {
    piece.edgeCells.push_back(static_cast<std::uint64_t>(source) << 32 | static_cast<std::uint32_t>(target));
    if (valued_) piece.edgeValues.push_back(value);
  });
}

template <typename Log, typename AddEdge>
void CGraphPieces::setRows(CGraphPiece& piece, Log& log, const AddEdge& addEdge) const {
  const std::size_t rows = piece.rowCount();
  // Only the cells of rows whose weight is a number were made nodes of.
  std::size_t nextMade = 0;
  const auto logMade = [&](std::size_t cell) {
    if (nextMade == piece.made.size() || piece.made[nextMade] != cell) return;
    ++nextMade;
    logCreatedNode(log, setOf(cell).key.type, piece.cell(cell));
  };
  for (std::size_t row = 0; row < rows; ++row) {
    const std::size_t sourceCell = 2 * row;
    const std::size_t targetCell = sourceCell + 1;
    std::int32_t source = piece.nodes[sourceCell];
    std::int32_t target = piece.nodes[targetCell];
    const GraphRow kind = graphRowOf(badWeight(piece, row), source, target);
    countGraphRow(piece.counts, kind);
    logMade(sourceCell);
    logMade(targetCell);
    if (kind != GraphRow::Edge) {
      if (pass_.report != nullptr) piece.passedOver.emplace_back(static_cast<std::uint32_t>(row), kind);
      continue;
    }
    logCreatedEdge(log, piece.cell(sourceCell), piece.cell(targetCell));
    if (pass_.options.undirected && target < source) std::swap(source, target);
    addEdge(source, target, edgeValueOf(pass_.options, weighted_ ? piece.values[row] : 1.0F));
  }
}

void CGraphPieces::handOn(const CGraphPiece& piece) const {
  for (const std::uint64_t end : piece.rowEnds) pass_.progress.advance(end);
  pass_.counts += piece.counts;
  for (const auto& [row, kind] : piece.passedOver) {
    pass_.report->add(piece.lines[row], passedOverReason(kind), piece.textOf(row));
  }
  if (valued_) {
    pass_.edges.add(piece.edgeCells.data(), piece.edgeValues.data(), piece.edgeCells.size());
  } else {
    pass_.edges.add(piece.edgeCells.data(), piece.edgeCells.size());
  }
}

void CGraphPieces::expectEdges(std::uint64_t rowBytes, std::size_t rows, std::uint64_t tableBytes) const {
  if (rows < 2) return;
  const std::uint64_t bytesPerRow = std::max<std::uint64_t>(1, rowBytes / rows);
  pass_.edges.expect(tableBytes / bytesPerRow / 4 * 5);
}

void CGraphPieces::writeLog(CWindow& window) {
  for (CGraphPiece& piece : window) {
    pass_.log.lines(std::string_view(piece.log.get(), piece.logSize));
    spares_.give(std::move(piece));
  }
  window.clear();
}

void CGraphPieces::settle(CWindow& settled, CSerialWorker& logWriter) {
  if (settled.empty()) return;
  pool_->run(settled.size(), [&](std::size_t k) { setRows(settled[k]); });
  for (const CGraphPiece& piece : settled) handOn(piece);
  const auto window = std::make_shared<CWindow>(std::move(settled));
  settled.clear();
  logWriter.hand([this, window] { writeLog(*window); });
}

void CGraphPieces::readAll(const CTablePieces& pieces) {
  // At most two windows wait for their log lines besides the one written.
  CSerialWorker logWriter(2);
  CWindow settled;
  bool first = true;
  CNewNodeMaker maker(pass_.sources, pass_.targets, *pool_);
  const auto consume = [&](std::span<CGraphPiece> batch) {
    if (first) expectEdges(batch[0].end - batch[0].begin, batch[0].rowCount(), pieces.tableBytes());
    first = false;
    std::size_t notFound = 0;
    for (const CGraphPiece& piece : batch) notFound += piece.notFound.size();
    if (maker.worthThreads(notFound)) {
      maker.make(batch);
    } else {
      for (CGraphPiece& piece : batch) makeNodes(piece);
    }
    for (CGraphPiece& piece : batch) {
      settled.push_back(std::move(piece));
      if (settled.size() == pool_->threadCount()) settle(settled, logWriter);
    }
  };
  try {
    pieces.readBatches<CGraphPiece>(
        [this](CGraphPiece& piece, CTokenizer& tokenizer) { return readRow(piece, tokenizer); },
        [&](CGraphPiece& piece) {
          lookUp(piece, false);
          if (pool_->threadCount() > 1) maker.shardCells(piece);
        },
        consume, pool_->threadCount() > 1);
  } catch (...) {
    // The rows before the failure are settled and logged; the failure is
    // the one to raise.
    try {
      settle(settled, logWriter);
      logWriter.finish();
    } catch (...) {
      // A second failure on the way out says less than the first.
    }
    throw;
  }
  settle(settled, logWriter);
  logWriter.finish();
}

void CGraphPieces::readAll(CTokenizer& tokenizer, std::uint64_t tableBytes) {
  CGraphPiece piece;
  for (bool first = true;; first = false) {
    const std::uint64_t begin = tokenizer.bytesConsumed();
    try {
      while (piece.rowCount() < kStreamPieceRows && readRow(piece, tokenizer)) {}
    } catch (...) {
      piece.failure = std::current_exception();
    }
    if (first) expectEdges(tokenizer.bytesConsumed() - begin, piece.rowCount(), tableBytes);
    lookUp(piece, pass_.createNodes);
    setRows(piece, pass_.log, [&](std::int32_t source, std::int32_t target, float value) {
      if (valued_) {
        pass_.edges.add(source, target, value);
      } else {
        pass_.edges.add(source, target);
      }
    });
    handOn(piece);
    if (piece.failure) std::rethrow_exception(piece.failure);
    if (piece.rowCount() < kStreamPieceRows) return;
    piece.clearRows();
  }
}

}  // namespace

void readGraphRows(const CTablePieces& pieces, CWorkerPool& pool, const CGraphPass& pass) {
  CGraphPieces(pass, &pool).readAll(pieces);
}

void readGraphRows(CTokenizer& tokenizer, std::uint64_t tableBytes, const CGraphPass& pass) {
  CGraphPieces(pass, nullptr).readAll(tokenizer, tableBytes);
}
