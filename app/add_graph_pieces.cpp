#include "app/add_graph_pieces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_log.h"
#include "app/edge_batch.h"
#include "app/progress_pass.h"
#include "app/tabulink_dlg.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "model/node_id_key.h"
#include "table/table.h"
#include "table/table_pieces.h"

// The pieces go through in windows, the first of one piece, each further one
// twice as many, up to one a thread. A window
//   1. has its pieces read on the threads;
//   2. has its cells keyed and looked up in the node sets on the threads,
//      while the window before it has its rows set from its nodes;
//   3. has the nodes of its cells not found looked up again and made, piece
//      by piece in table order: the order one reader makes them. That runs
//      on one thread while the next window is read, and finds little to do
//      once the first windows, small for that, made most of a table's nodes;
//   4. has each piece's log lines and edges made from its nodes on the
//      threads, and its counts, progress and edges handed on in order;
//   5. has its log lines written while a later window is read.

namespace {

// What a look-up found for a cell: a node's index, or one of these.
constexpr std::int32_t kEmptyCell = -1;
constexpr std::int32_t kMissingNode = -2;  // and no node is to be made
constexpr std::int32_t kNotFound = -3;     // a node to find again or make

// The index entries of the cells this far ahead are asked for before a
// look-up, so that the look-ups wait for memory together.
constexpr std::size_t kLookAhead = 16;

struct CGraphPiece : CTablePieces::CPiece {
  // As read: each row's two cells, one after the other, trimmed and lower-cased.
  std::string cells;
  std::vector<std::size_t> cellEnds;
  std::vector<std::uint64_t> rowEnds;  // the table's bytes read after each row
  std::vector<float> values;           // each row's weight, with a weight column
  // As looked up: each cell's node, or what else it found; the cells not
  // found, and of those the ones whose node the caller made.
  std::vector<std::int32_t> nodes;
  std::vector<std::uint32_t> notFound;
  std::vector<std::uint32_t> made;
  // As made: what is handed on.
  std::unique_ptr<char[]> log;
  std::size_t logCapacity = 0;
  std::size_t logSize = 0;
  std::vector<std::uint64_t> edgeCells;  // row << 32 | column
  std::vector<float> edgeValues;         // for valued edges
  CRowPassCounts counts;
  // Read into.
  std::string source;
  std::string target;

  std::size_t rowCount() const noexcept { return rowEnds.size(); }
  std::string_view cell(std::size_t i) const noexcept {
    const std::size_t from = i == 0 ? 0 : cellEnds[i - 1];
    return std::string_view(cells).substr(from, cellEnds[i] - from);
  }

  // Takes the buffers of `spare`, a piece handed on, and leaves it this
  // one's: memory written afresh costs the kernel a page each, and all
  // threads at once wait for one another there.
  void swapBuffers(CGraphPiece& spare) noexcept {
    std::swap(cells, spare.cells);
    std::swap(cellEnds, spare.cellEnds);
    std::swap(rowEnds, spare.rowEnds);
    std::swap(values, spare.values);
    std::swap(nodes, spare.nodes);
    std::swap(notFound, spare.notFound);
    std::swap(made, spare.made);
    std::swap(log, spare.log);
    std::swap(logCapacity, spare.logCapacity);
    std::swap(edgeCells, spare.edgeCells);
    std::swap(edgeValues, spare.edgeValues);
  }
  void clearBuffers() noexcept {
    cells.clear();
    cellEnds.clear();
    rowEnds.clear();
    values.clear();
    nodes.clear();
    notFound.clear();
    made.clear();
    logSize = 0;
    edgeCells.clear();
    edgeValues.clear();
  }
};

using CWindow = std::vector<CGraphPiece>;

// Pieces handed on, whose buffers the pieces read next take.
class CSpareBuffers {
public:
  void give(CGraphPiece&& piece) {
    piece.clearBuffers();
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
  CGraphPieces(const CGraphPass& pass, CWorkerPool& pool)
      : pass_(pass),
        pool_(pool),
        weighted_(pass.options.weightColumn >= 0),
        valued_(weighted_ || pass.options.duplicates != DuplicatePolicy::Last || pass.options.undirected) {}

  // Steps 1 to 5, a window of pieces at a time.
  void readAll(const CTablePieces& pieces);

private:
  bool readRow(CGraphPiece& piece, CTokenizer& tokenizer);
  CNodeSet& setOf(std::size_t cell) const noexcept { return cell % 2 == 0 ? pass_.sources : pass_.targets; }
  bool weightPassesOver(const CGraphPiece& piece, std::size_t row) const noexcept {
    return weighted_ && std::isnan(piece.values[row]);
  }
  void lookUp(CGraphPiece& piece) const;
  void makeNodes(CGraphPiece& piece) const;
  void makeRows(CGraphPiece& piece) const;
  void handOn(const CGraphPiece& piece) const;
  // The log lines of `window`, handed on before; its pieces then go to the
  // spares. On a thread of the pool while a later window is read: the log of
  // a large table takes as long to write as its rows to read.
  void writeLog(CWindow& window);

  const CGraphPass& pass_;
  CWorkerPool& pool_;
  const bool weighted_;
  const bool valued_;
  CSpareBuffers spares_;
};

bool CGraphPieces::readRow(CGraphPiece& piece, CTokenizer& tokenizer) {
  std::string_view weight;
  if (weighted_ ? !CTable::readRowCells(tokenizer, pass_.sourceColumn, pass_.targetColumn, pass_.options.weightColumn,
                                        piece.source, piece.target, weight)
                : !CTable::readRowCells(tokenizer, pass_.sourceColumn, pass_.targetColumn, piece.source,
                                        piece.target)) {
    return false;
  }
  if (piece.rowEnds.capacity() == 0) spares_.take(piece);
  if (weighted_) piece.values.push_back(wholeNumber(weight));
  piece.cells += piece.source;
  piece.cellEnds.push_back(piece.cells.size());
  piece.cells += piece.target;
  piece.cellEnds.push_back(piece.cells.size());
  piece.rowEnds.push_back(piece.begin + tokenizer.bytesConsumed());
  return true;
}

void CGraphPieces::lookUp(CGraphPiece& piece) const {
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
    // A row whose weight is not a number is passed over before its nodes are
    // looked up.
    if (cell.empty() || weightPassesOver(piece, i / 2)) continue;
    const std::int32_t found = setOf(i).findNode(cell, key);
    if (found >= 0) {
      piece.nodes[i] = found;
    } else if (!pass_.createNodes) {
      piece.nodes[i] = kMissingNode;
    } else {
      piece.nodes[i] = kNotFound;
      piece.notFound.push_back(static_cast<std::uint32_t>(i));
    }
  }
}

void CGraphPieces::makeNodes(CGraphPiece& piece) const {
  const std::size_t count = piece.notFound.size();
  std::array<CNodeIdKey, kLookAhead> keys;
  const auto keyAhead = [&](std::size_t i) {
    if (i >= count) return;
    const std::uint32_t cell = piece.notFound[i];
    keys[i % kLookAhead] = nodeIdKey(piece.cell(cell));
    setOf(cell).prefetchNode(keys[i % kLookAhead]);
  };
  for (std::size_t i = 0; i < kLookAhead; ++i) keyAhead(i);
  for (std::size_t i = 0; i < count; ++i) {
    const CNodeIdKey key = keys[i % kLookAhead];
    keyAhead(i + kLookAhead);
    const std::uint32_t cell = piece.notFound[i];
    bool appended = false;
    piece.nodes[cell] = setOf(cell).findOrAppendNode(piece.cell(cell), key, appended);
    if (appended) {
      piece.made.push_back(cell);
      ++pass_.counts.nodesCreated;
    }
  }
}

// The rules of a row are those of one reader: a weight that is not a
// number passes it over first, then a missing source, then a missing target,
// then an empty source or target cell.
void CGraphPieces::makeRows(CGraphPiece& piece) const {
  const std::size_t rows = piece.rowCount();
  // A row logs its edge and at most two new nodes, each line naming its cells.
  const std::size_t typeBytes = std::max(pass_.sources.key.type.size(), pass_.targets.key.type.size());
  CLogWriter log(piece, 2 * piece.cells.size() + rows * (96 + 2 * typeBytes));
  piece.edgeCells.reserve(rows);
  if (valued_) piece.edgeValues.reserve(rows);
  std::size_t nextMade = 0;
  const auto logMade = [&](std::size_t cell) {
    if (nextMade == piece.made.size() || piece.made[nextMade] != cell) return;
    ++nextMade;
    log.line("Created a new ", setOf(cell).key.type, " node with id = ", piece.cell(cell));
  };
  CRowPassCounts& counts = piece.counts;
  for (std::size_t row = 0; row < rows; ++row) {
    ++counts.rowsRead;
    if (weightPassesOver(piece, row)) {
      ++counts.rowsWithBadWeight;
      continue;
    }
    const std::size_t sourceCell = 2 * row;
    const std::size_t targetCell = sourceCell + 1;
    std::int32_t source = piece.nodes[sourceCell];
    std::int32_t target = piece.nodes[targetCell];
    if (source == kMissingNode) {
      ++counts.rowsWithMissingNode;
      continue;
    }
    logMade(sourceCell);
    if (target == kMissingNode) {
      ++counts.rowsWithMissingNode;
      continue;
    }
    logMade(targetCell);
    if (source == kEmptyCell || target == kEmptyCell) {
      ++counts.rowsWithEmptyCell;
      continue;
    }
    log.line("created edge (", piece.cell(sourceCell), " , ", piece.cell(targetCell), ")");
    if (pass_.options.undirected && target < source) std::swap(source, target);
    piece.edgeCells.push_back(static_cast<std::uint64_t>(source) << 32 | static_cast<std::uint32_t>(target));
    if (valued_) {
      const bool counted = pass_.options.duplicates == DuplicatePolicy::Count;
      piece.edgeValues.push_back(weighted_ && !counted ? piece.values[row] : 1.0F);
    }
    ++counts.rowsUsed;
  }
}

void CGraphPieces::handOn(const CGraphPiece& piece) const {
  for (const std::uint64_t end : piece.rowEnds) pass_.progress.advance(end);
  CRowPassCounts& counts = pass_.counts;
  counts.rowsRead += piece.counts.rowsRead;
  counts.rowsUsed += piece.counts.rowsUsed;
  counts.rowsWithEmptyCell += piece.counts.rowsWithEmptyCell;
  counts.rowsWithMissingNode += piece.counts.rowsWithMissingNode;
  counts.rowsWithBadWeight += piece.counts.rowsWithBadWeight;
  if (valued_) {
    pass_.edges.add(piece.edgeCells.data(), piece.edgeValues.data(), piece.edgeCells.size());
  } else {
    pass_.edges.add(piece.edgeCells.data(), piece.edgeCells.size());
  }
}


void CGraphPieces::writeLog(CWindow& window) {
  for (CGraphPiece& piece : window) {
    pass_.log.lines(std::string_view(piece.log.get(), piece.logSize));
    spares_.give(std::move(piece));
  }
  window.clear();
}

void CGraphPieces::readAll(const CTablePieces& pieces) {
  const auto readRow = [&](CGraphPiece& piece, CTokenizer& tokenizer) { return this->readRow(piece, tokenizer); };
  std::uint64_t expected = pieces.rowsStart();
  // While a window is read, the one before it has its nodes made and the one
  // before that its log lines written: the three touch nothing in common.
  CWindow settling;
  CWindow logged;
  std::exception_ptr failure;
  std::size_t first = 0;
  std::size_t windowSize = 1;
  for (;;) {
    const bool reading = first < pieces.pieceCount() && !failure;
    CWindow window(reading ? std::min(windowSize, pieces.pieceCount() - first) : 0);
    if (window.empty() && settling.empty()) break;
    const std::size_t nodesTask = settling.empty() ? 0 : 1;
    const std::size_t logTask = logged.empty() ? 0 : 1;
    pool_.run(nodesTask + logTask + window.size(), [&](std::size_t task) {
      if (task < nodesTask) {
        for (CGraphPiece& piece : settling) makeNodes(piece);
        return;
      }
      if (task < nodesTask + logTask) return writeLog(logged);
      const std::size_t k = task - nodesTask - logTask;
      pieces.readPiece(first + k, pieces.cutAt(first + k), window[k], readRow);
    });
    // A piece whose cut was not where the piece before it ended is read
    // again from there; the first failing piece ends the pass after its rows.
    for (std::size_t k = 0; k < window.size(); ++k) {
      if (window[k].begin != expected) {
        window[k] = CGraphPiece();
        pieces.readPiece(first + k, expected, window[k], readRow);
      }
      expected = window[k].end;
      if (window[k].failure) {
        failure = window[k].failure;
        window.resize(k + 1);
        break;
      }
    }
    if (first == 0 && !window.empty() && window.front().rowCount() > 1) {
      const CGraphPiece& piece = window.front();
      const std::uint64_t bytesPerRow = std::max<std::uint64_t>(1, (piece.end - piece.begin) / piece.rowCount());
      pass_.edges.expect(pieces.tableBytes() / bytesPerRow / 4 * 5);
    }
    first += window.size();
    // The rows of the window before are set from its nodes, and this one is
    // looked up among them.
    pool_.run(settling.size() + window.size(), [&](std::size_t task) {
      if (task < settling.size()) return makeRows(settling[task]);
      lookUp(window[task - settling.size()]);
    });
    for (const CGraphPiece& piece : settling) handOn(piece);
    logged = std::move(settling);
    settling = std::move(window);
    windowSize = std::min<std::size_t>(2 * windowSize, pool_.threadCount());
  }
  writeLog(logged);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void addGraphPieces(const CTablePieces& pieces, const CGraphPass& pass) {
  CGraphPieces(pass, CWorkerPool::current()).readAll(pieces);
}
