#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <type_traits>
#include <vector>

#include "base/borrowing_array.h"
#include "base/large_array.h"
#include "base/radix_sort.h"
#include "base/text.h"
#include "base/worker_pool.h"

// A sparse matrix: rows of entries (column, edge) in strictly ascending column
// order, plus a column count that the matrix itself does not enforce.
//
// A row is a sorted vector. Appending in ascending column order, replacing an
// existing cell and inserting into a short row happen in place. An insert
// into the middle of a long row goes to the row's pending list instead, which
// is put in order (a linear radix sort) and merged back before the row is
// next read. (Edges with attributes, which the system never makes, are
// always placed at once.) So a row filled in
// any order costs about what it costs in ascending order.
//
// Rows that a large setEdges fills while empty share one block of the
// matrix's, which first serves the sort of the cells as its scratch space
// (see CBorrowingArray); a row that outgrows its slice moves out. Once rows
// have left more than half of what the blocks hold, the rows still in a
// block more than half empty move out too and the block goes, so a graph
// filled again and again holds at most about twice what its rows take. All
// blocks go when the edges are cleared or the matrix is destroyed.
// How combineEdges joins a cell's new value with the one the cell already
// holds, from the matrix or from an earlier cell of the same batch.
enum class EdgeCombine {
  Replace,  // the new value, as setEdge does
  Keep,     // the value already there
  Add,      // their sum
  Max,      // the larger of the two
};

// Cells, each (row << 32) | column, with a value apiece: a batch for
// combineEdges.
template <typename V>
struct CCellValuesT {
  void add(std::int32_t row, std::int32_t column, V value) {
    cells.push_back(static_cast<std::uint64_t>(row) << 32 | static_cast<std::uint32_t>(column));
    values.push_back(value);
  }
  std::size_t size() const noexcept { return cells.size(); }
  bool empty() const noexcept { return cells.empty(); }
  void clear() noexcept {
    cells.clear();
    values.clear();
  }
  void reserve(std::size_t count) {
    cells.reserve(count);
    values.reserve(count);
  }

  CLargeArray<std::uint64_t> cells;
  CLargeArray<V> values;
};

template <typename E>
class SparseMatrixT {
public:
  using Value = decltype(E::value);

  // An entry is the edge with its column: for the graph's edge of a weight
  // and an attribute handle, 12 bytes.
  struct Entry : E {
    Entry(std::int32_t at, E edge) : E(std::move(edge)), column(at) {}
    const E& edge() const noexcept { return *this; }
    E& edge() noexcept { return *this; }
    std::int32_t column;
  };

  class Row {
  public:
    using const_iterator = const Entry*;

    Row() = default;
    Row(const Row& other) : entries_(other.settled()) {}
    Row(Row&&) noexcept = default;
    Row& operator=(const Row& other) {
      if (this != &other) {
        entries_ = other.settled();
        pending_.reset();
      }
      return *this;
    }
    Row& operator=(Row&&) noexcept = default;

    const_iterator begin() const { return settled().begin(); }
    const_iterator end() const { return settled().end(); }
    std::size_t size() const { return settled().size(); }
    bool empty() const { return size() == 0; }
    const Entry& operator[](std::size_t i) const { return settled()[i]; }

  private:
    friend class SparseMatrixT;
    static constexpr std::size_t kInsertInPlaceLimit = 256;

    const CBorrowingArray<Entry>& settled() const {
      if (pending_) merge();
      return entries_;
    }
    CBorrowingArray<Entry>& settled() {
      if (pending_) merge();
      return entries_;
    }
    void set(std::int32_t column, E edge);
    // Nothing settled and nothing pending.
    bool unused() const noexcept { return !pending_ && entries_.empty(); }
    // The bytes of a lent slice this row still counts on: none once it has a
    // pending list, since merging that puts the row in memory of its own.
    std::size_t lentBytes() const noexcept {
      return entries_.borrowed() && !pending_ ? entries_.capacity() * sizeof(Entry) : 0;
    }
    // Sets `edge` at each column of `keys` (ascending, repeats allowed; the
    // column is key & columnMask; `distinct` columns), sized to what the row
    // then holds.
    void setSorted(const std::uint64_t* keys, const std::uint64_t* end, std::size_t distinct, std::uint64_t columnMask,
                   const E& edge);
    // Joins the values of `keys` (ascending by (key >> shift) & columnMask, a
    // column's keys in batch order; the value of a key is values[key &
    // indexMask]) into the row as combineEdges says; `distinct` columns.
    // The values of the keys that follow, up to `later`, are asked for ahead.
    // Appends each column set, with its value, to `record` when given.
    // (A template of the way of joining, so that the loop has no switch.)
    template <EdgeCombine kCombine>
    void combineSorted(const std::uint64_t* keys, const std::uint64_t* end, const std::uint64_t* later,
                       std::size_t distinct, unsigned shift, std::uint64_t columnMask, std::uint64_t indexMask,
                       const Value* values, std::int32_t rowIndex, CCellValuesT<Value>* record);
    const Entry* find(std::int32_t column) const;
    void clear() noexcept {
      entries_.clear();
      pending_.reset();
    }
    void merge() const;
    static std::uint64_t packed(std::int32_t column, const E& edge) noexcept {
      return std::uint64_t{static_cast<std::uint32_t>(column)} << 32 | std::bit_cast<std::uint32_t>(edge.value);
    }

    mutable CBorrowingArray<Entry> entries_;
    // Edges without attributes waiting to be merged, as (column << 32) | the
    // weight's bits; unsorted, a later one of a column wins.
    mutable std::unique_ptr<CLargeArray<std::uint64_t>> pending_;
  };

  SparseMatrixT() = default;
  // A copy's rows own their memory; blocks stay with the matrix that lent them.
  SparseMatrixT(const SparseMatrixT& other)
      : rows_(other.rows_),
        rowCount_(other.rowCount_),
        columnCount_(other.columnCount_),
        undirected_(other.undirected_) {}
  SparseMatrixT(SparseMatrixT&& other) noexcept { swap(other); }
  // By swapping, so that the rows go before the blocks they live in.
  SparseMatrixT& operator=(const SparseMatrixT& other) {
    if (this != &other) {
      SparseMatrixT copy(other);
      swap(copy);
    }
    return *this;
  }
  SparseMatrixT& operator=(SparseMatrixT&& other) noexcept {
    SparseMatrixT taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~SparseMatrixT() = default;

  std::int32_t rowCount() const noexcept { return rowCount_; }
  std::int32_t columnCount() const noexcept { return columnCount_; }
  const Row& row(std::int32_t index) const {
    const auto at = static_cast<std::size_t>(index);
    return at < rows_.size() ? rows_[at] : emptyRow();
  }
  // Stored edges over all rows.
  std::int64_t edgeCount() const;
  // Row indexes from 0 to rowCount() that cut the rows into runs of about
  // `entries` edges each (a run ends at the row that fills it), for work
  // handed out in pieces.
  std::vector<std::int32_t> rowCuts(std::int64_t entries) const {
    std::vector<std::int32_t> cuts{0};
    std::int64_t filled = 0;
    for (std::int32_t index = 0; index < rowCount(); ++index) {
      filled += static_cast<std::int64_t>(row(index).size());
      if (filled >= entries) {
        cuts.push_back(index + 1);
        filled = 0;
      }
    }
    if (cuts.back() != rowCount()) cuts.push_back(rowCount());
    return cuts;
  }
  // The bytes of the blocks lent to rows.
  std::size_t blockBytes() const noexcept { return blockBytes_; }

  // Removes every edge, then sets the dimensions (both 0 or more).
  void resize(std::int32_t rowCount, std::int32_t columnCount);
  void addRows(std::int32_t count);
  void addColumns(std::int32_t count) { columnCount_ += count; }
  void clearEdges() noexcept {
    for (Row& row : rows_) row.clear();
    dropBlocks();
  }

  // Inserts the edge at (row, column) or replaces the one there; `row` is
  // below rowCount() and `column` at least 0.
  void setEdge(std::int32_t row, std::int32_t column, E edge) {
    assert(row >= 0 && row < rowCount() && column >= 0);
    Row& target = editRow(row);
    const std::size_t lent = target.lentBytes();
    target.set(column, std::move(edge));
    if (lent != 0) leaveBlocks(lent - target.lentBytes());
  }
  // Sets a copy of `edge` at every cell of `cells`, as setEdge would one
  // cell after the other; a cell is (row << 32) | column, with row below
  // rowCount() and column at least 0. For many cells at once: they are put
  // in order first, so that each row is visited once, in ascending order, and
  // sized to what it then holds, at the cost of a sort rather than of a cache
  // miss or two per cell. Empties `cells`.
  // With `pool`, a large batch is sorted on its threads.
  void setEdges(CLargeArray<std::uint64_t>& cells, const E& edge, CWorkerPool* pool = nullptr);
  // Sets each cell of `batch` (row below rowCount(), column at least 0) to
  // its value joined by `combine` with the value the cell holds, as one
  // cell after the other in the batch's order: an edge without attributes
  // where there was none; one already there keeps its attributes, except
  // that Replace gives it none, as setEdge does. Sorted first, as setEdges
  // sorts. Float weights are joined in double precision and rounded once a
  // cell and batch, to the nearest float or, beyond the range of a float,
  // to the largest of its sign. Empties `batch`; when `settled` is given,
  // each cell set is appended to it with the value it was left with (a cell
  // set more than once is given again, later with its later value).
  void combineEdges(CCellValuesT<Value>& batch, EdgeCombine combine, CCellValuesT<Value>* settled = nullptr);

  // Gives every row its place now. Then setEdge on different rows may run on
  // different threads, as long as no row lives in a block of the matrix's
  // (blockBytes() is 0: setEdges has not filled it).
  void placeAllRows() { keepRows(static_cast<std::size_t>(rowCount_)); }

  // The edge at (row, column), or null; `row` is below rowCount().
  const E* findEdge(std::int32_t row, std::int32_t column) const {
    assert(row >= 0 && row < rowCount());
    const Entry* entry = this->row(row).find(column);
    return entry ? &entry->edge() : nullptr;
  }

  bool undirected() const noexcept { return undirected_; }
  void setUndirected(bool undirected) noexcept { undirected_ = undirected; }

private:
  void swap(SparseMatrixT& other) noexcept {
    blocks_.swap(other.blocks_);
    std::swap(blockBytes_, other.blockBytes_);
    std::swap(leftBytes_, other.leftBytes_);
    rows_.swap(other.rows_);
    std::swap(rowCount_, other.rowCount_);
    std::swap(columnCount_, other.columnCount_);
    std::swap(undirected_, other.undirected_);
  }
  void dropBlocks() noexcept {
    blocks_.clear();
    blockBytes_ = 0;
    leftBytes_ = 0;
  }
  // Rows have left `bytes` more of the blocks' slices.
  void leaveBlocks(std::size_t bytes) {
    leftBytes_ += bytes;
    if (leftBytes_ * 2 > blockBytes_) reclaimBlocks();
  }
  void reclaimBlocks();
  // Below this many cells a batch is worked on one thread.
  static constexpr std::size_t kSharedCells = std::size_t{1} << 18;
  // Makes the entries of the distinct columns of `keys` (sorted, one row's)
  // at `into`, in order, on the threads of `pool`.
  static void makeEntries(const std::uint64_t* keys, const std::uint64_t* end, Entry* into, std::uint64_t columnMask,
                          const E& edge, CWorkerPool& pool);
  static std::size_t distinctKeys(const std::uint64_t* keys, const std::uint64_t* end) noexcept {
    std::size_t distinct = 0;
    for (const std::uint64_t* key = keys; key != end; ++key) distinct += key == keys || *key != key[-1];
    return distinct;
  }
  // Calls visit(row, first, end) for each run of sorted cells of one row.
  template <typename Visit>
  static void forEachRowRun(const CLargeArray<std::uint64_t>& cells, unsigned columnBits, Visit visit) {
    forEachRowRun(cells.data(), cells.data() + cells.size(), columnBits, visit);
  }
  template <typename Visit>
  static void forEachRowRun(const std::uint64_t* begin, const std::uint64_t* end, unsigned columnBits, Visit visit) {
    for (const std::uint64_t* i = begin; i < end;) {
      const std::uint64_t row = *i >> columnBits;
      const std::uint64_t* j = i + 1;
      while (j < end && (*j >> columnBits) == row) ++j;
      visit(row, i, j);
      i = j;
    }
  }
  // Where the stretches of sorted `cells` begin, each at a row's first cell,
  // with cells.size() after the last: a few a thread of `pool`, or one.
  static std::vector<std::size_t> rowRunStarts(const CLargeArray<std::uint64_t>& cells, unsigned columnBits,
                                               CWorkerPool* pool) {
    std::vector<std::size_t> starts{0};
    const std::size_t wanted = pool != nullptr ? 4 * std::size_t{pool->threadCount()} : 1;
    for (std::size_t s = 1; s < wanted; ++s) {
      std::size_t at = std::max(starts.back() + 1, cells.size() / wanted * s);
      while (at < cells.size() && (cells[at] >> columnBits) == (cells[at - 1] >> columnBits)) ++at;
      if (at >= cells.size()) break;
      starts.push_back(at);
    }
    starts.push_back(cells.size());
    return starts;
  }
  static const Row& emptyRow() noexcept {
    static const Row empty;
    return empty;
  }
  // The row, made real first when it is past the rows kept so far.
  Row& editRow(std::int32_t index) {
    const auto at = static_cast<std::size_t>(index);
    if (at >= rows_.size()) keepRows(at + 1);
    return rows_[at];
  }
  // Keeps the first `count` rows (at most rowCount()), growing the room for
  // kept rows by at least half again: a reader that adds its rows one at a
  // time, setting each as it goes, then moves them a bounded number of times.
  void keepRows(std::size_t count);

  // combineEdges' sorted keys of one row: [begin, end) of a part's keys
  // (fewer than 2^32), `distinct` columns.
  struct CRowRun {
    std::uint32_t row;
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t distinct;
  };
  // The runs of sorted `keys`, whose row lies above `rowShift` bits and
  // whose column above `indexBits`.
  static void findRowRuns(const CLargeArray<std::uint64_t>& keys, unsigned rowShift, unsigned indexBits,
                          std::vector<CRowRun>& runs);
  // Where the rows of `runs` that are empty now take their entries: the
  // start of `block`, which served the sort (or a block their size, when
  // repeated cells would leave more than a quarter of it unused), kept with
  // the matrix's blocks; null when no row is lent a slice.
  Entry* lendToEmptyRows(CLargeBlock& block, const std::vector<CRowRun>& runs, std::size_t keyCount);

  // The blocks lent to rows; before the rows, so that they outlive them.
  std::vector<CLargeBlock> blocks_;
  std::size_t blockBytes_ = 0;  // their sizes
  std::size_t leftBytes_ = 0;   // of those, in slices that rows have left
  // Rows are kept up to the last one that has held an edge; the ones after
  // it, empty, take no memory: a graph whose rows are a million new nodes
  // and whose edges all leave one of them costs one row, not a million.
  CLargeArray<Row> rows_;
  std::int32_t rowCount_ = 0;
  std::int32_t columnCount_ = 0;
  bool undirected_ = false;
};

// The members that readers call once an edge, here so that they inline; the
// others are compiled once, in sparse_matrix.cpp, for the system's one edge
// type.

template <typename E>
void SparseMatrixT<E>::Row::set(std::int32_t column, E edge) {
  if (pending_) {
    if (edge.attributes().empty()) {
      pending_->push_back(packed(column, edge));
      return;
    }
    merge();  // an edge with attributes is placed in the settled row
  }
  if (entries_.empty() || entries_.back().column < column) {
    entries_.emplace_back(column, std::move(edge));
    return;
  }
  auto at = std::lower_bound(entries_.begin(), entries_.end(), column,
                             [](const Entry& entry, std::int32_t c) { return entry.column < c; });
  if (at->column == column) {
    at->edge() = std::move(edge);
  } else if (entries_.size() < kInsertInPlaceLimit || !edge.attributes().empty()) {
    entries_.emplace(at, column, std::move(edge));
  } else {
    pending_ = std::make_unique<CLargeArray<std::uint64_t>>(1, packed(column, edge));
  }
}

template <typename E>
const typename SparseMatrixT<E>::Entry* SparseMatrixT<E>::Row::find(std::int32_t column) const {
  const CBorrowingArray<Entry>& entries = settled();
  auto at = std::lower_bound(entries.begin(), entries.end(), column,
                             [](const Entry& entry, std::int32_t c) { return entry.column < c; });
  return (at != entries.end() && at->column == column) ? &*at : nullptr;
}

template <typename E>
void SparseMatrixT<E>::addRows(std::int32_t count) {
  assert(count >= 0);
  rowCount_ += count;
}
