#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/radix_sort.h"

// A sparse matrix: rows of entries (column, edge) in strictly ascending column
// order, plus a column count that the matrix itself does not enforce.
//
// A row is a sorted vector. Appending in ascending column order, replacing an
// existing cell and inserting into a short row happen in place. An insert
// into the middle of a long row goes to the row's pending list instead, which
// is put in order (a linear radix sort) and merged back before the row is
// next read. So a row filled in
// any order costs about what it costs in ascending order.
template <typename E>
class SparseMatrixT {
public:
  // An entry is the edge with its column; the column sits in the edge's tail
  // padding, so an entry of a weight-and-pointer edge is 16 bytes.
  struct Entry : E {
    Entry(std::int32_t column, E edge) : E(std::move(edge)), column(column) {}
    const E& edge() const noexcept { return *this; }
    E& edge() noexcept { return *this; }
    std::int32_t column;
  };

  class Row {
  public:
    using const_iterator = typename std::vector<Entry>::const_iterator;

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

    const std::vector<Entry>& settled() const {
      if (pending_) merge();
      return entries_;
    }
    std::vector<Entry>& settled() {
      if (pending_) merge();
      return entries_;
    }
    E& set(std::int32_t column, E edge);
    // Sets `edge` at each column of `keys` (ascending, repeats allowed; the
    // column is key & columnMask), sized to what the row then holds.
    void setSorted(const std::uint64_t* keys, const std::uint64_t* end, std::uint64_t columnMask, const E& edge);
    const Entry* find(std::int32_t column) const;
    void clear() noexcept {
      entries_.clear();
      pending_.reset();
    }
    void merge() const;
    struct CSortedPending {
      std::int32_t lowColumn;
      std::vector<std::uint64_t> words;
    };
    static CSortedPending sortedOrder(const std::vector<Entry>& entries, bool weightsOnly);

    mutable std::vector<Entry> entries_;
    mutable std::unique_ptr<std::vector<Entry>> pending_;  // unsorted; a later one of a column wins
  };

  std::int32_t rowCount() const noexcept { return static_cast<std::int32_t>(rows_.size()); }
  std::int32_t columnCount() const noexcept { return columnCount_; }
  const Row& row(std::int32_t index) const { return rows_[static_cast<std::size_t>(index)]; }
  // Stored edges over all rows.
  std::int64_t edgeCount() const;

  // Removes every edge, then sets the dimensions (both 0 or more).
  void resize(std::int32_t rowCount, std::int32_t columnCount);
  void addRows(std::int32_t count);
  void addColumns(std::int32_t count) { columnCount_ += count; }
  void clearEdges() noexcept {
    for (Row& row : rows_) row.clear();
  }

  // Inserts the edge at (row, column) or replaces the one there; `row` is
  // below rowCount(). The reference is valid until the row next changes.
  E& setEdge(std::int32_t row, std::int32_t column, E edge) {
    assert(row >= 0 && row < rowCount());
    return rows_[static_cast<std::size_t>(row)].set(column, std::move(edge));
  }
  // Sets a copy of `edge` at every cell of `cells`, as setEdge would one
  // cell after the other; a cell is (row << 32) | column, with row below
  // rowCount() and column at least 0. For many cells at once: they are put
  // in order first, so that each row is visited once, in ascending order, and
  // sized to what it then holds, at the cost of a sort rather than of a cache
  // miss or two per cell. Empties `cells`.
  void setEdges(std::vector<std::uint64_t>& cells, const E& edge);

  // The edge at (row, column), or null; `row` is below rowCount().
  const E* findEdge(std::int32_t row, std::int32_t column) const {
    assert(row >= 0 && row < rowCount());
    const Entry* entry = rows_[static_cast<std::size_t>(row)].find(column);
    return entry ? &entry->edge() : nullptr;
  }

  bool undirected() const noexcept { return undirected_; }
  void setUndirected(bool undirected) noexcept { undirected_ = undirected; }

private:
  std::vector<Row> rows_;
  std::int32_t columnCount_ = 0;
  bool undirected_ = false;
};

template <typename E>
E& SparseMatrixT<E>::Row::set(std::int32_t column, E edge) {
  if (!pending_) {
    if (entries_.empty() || entries_.back().column < column) {
      return entries_.emplace_back(column, std::move(edge)).edge();
    }
    auto at = std::lower_bound(entries_.begin(), entries_.end(), column,
                               [](const Entry& entry, std::int32_t c) { return entry.column < c; });
    if (at->column == column) {
      at->edge() = std::move(edge);
      return at->edge();
    }
    if (entries_.size() < kInsertInPlaceLimit) return entries_.emplace(at, column, std::move(edge))->edge();
    pending_ = std::make_unique<std::vector<Entry>>();
  }
  return pending_->emplace_back(column, std::move(edge)).edge();
}

template <typename E>
void SparseMatrixT<E>::Row::setSorted(const std::uint64_t* keys, const std::uint64_t* end, std::uint64_t columnMask,
                                      const E& edge) {
  std::vector<Entry>& entries = settled();
  const auto columnOf = [columnMask](std::uint64_t key) { return static_cast<std::int32_t>(key & columnMask); };
  std::size_t distinct = 0;
  for (const std::uint64_t* key = keys; key != end; ++key) distinct += key == keys || *key != key[-1];
  if (entries.empty() || entries.back().column < columnOf(*keys)) {
    entries.reserve(entries.size() + distinct);
    for (const std::uint64_t* key = keys; key != end; ++key) {
      if (key == keys || *key != key[-1]) entries.emplace_back(columnOf(*key), edge);
    }
    return;
  }
  std::vector<Entry> merged;
  merged.reserve(entries.size() + distinct);
  auto old = entries.begin();
  for (const std::uint64_t* key = keys; key != end; ++key) {
    if (key != keys && *key == key[-1]) continue;
    const std::int32_t column = columnOf(*key);
    while (old != entries.end() && old->column < column) merged.push_back(std::move(*old++));
    if (old != entries.end() && old->column == column) ++old;  // replaced, as setEdge replaces
    merged.emplace_back(column, edge);
  }
  while (old != entries.end()) merged.push_back(std::move(*old++));
  entries = std::move(merged);
}

template <typename E>
void SparseMatrixT<E>::setEdges(std::vector<std::uint64_t>& cells, const E& edge) {
  if (cells.empty()) return;
  // Packed as row << columnBits | column, the cells sort on no more bits than
  // the two numbers need.
  std::uint64_t highestColumn = 0;
  for (const std::uint64_t cell : cells) highestColumn = std::max(highestColumn, cell & 0xFFFFFFFFu);
  const unsigned columnBits = static_cast<unsigned>(std::bit_width(highestColumn));
  const std::uint64_t columnMask = (std::uint64_t{1} << columnBits) - 1;
  for (std::uint64_t& cell : cells) cell = ((cell >> 32) << columnBits) | (cell & 0xFFFFFFFFu);
  radixSort(cells, columnBits + static_cast<unsigned>(std::bit_width(rows_.size())));
  for (std::size_t i = 0; i < cells.size();) {
    const std::uint64_t row = cells[i] >> columnBits;
    assert(row < rows_.size());
    std::size_t j = i + 1;
    while (j < cells.size() && (cells[j] >> columnBits) == row) ++j;
    rows_[row].setSorted(cells.data() + i, cells.data() + j, columnMask, edge);
    i = j;
  }
  cells.clear();
}

template <typename E>
const typename SparseMatrixT<E>::Entry* SparseMatrixT<E>::Row::find(std::int32_t column) const {
  const std::vector<Entry>& entries = settled();
  auto at = std::lower_bound(entries.begin(), entries.end(), column,
                             [](const Entry& entry, std::int32_t c) { return entry.column < c; });
  return (at != entries.end() && at->column == column) ? &*at : nullptr;
}

template <typename E>
void SparseMatrixT<E>::Row::merge() const {
  std::vector<Entry> pending = std::move(*pending_);
  pending_.reset();
  // Edges without attributes (all that the system makes) travel inside the
  // sort as their weight's bits, so that building the row reads the sorted
  // words in order rather than the pending entries at random.
  const bool weightsOnly =
      std::all_of(pending.begin(), pending.end(), [](const Entry& entry) { return entry.attributes().empty(); });
  const CSortedPending sorted = sortedOrder(pending, weightsOnly);
  if (weightsOnly) std::vector<Entry>().swap(pending);
  // Merge into the settled entries. Of several writes to one column the last
  // wins: the sort is stable, so that is the last of its run.
  const std::vector<std::uint64_t>& order = sorted.words;
  std::vector<Entry> merged;
  merged.reserve(entries_.size() + order.size());
  auto settled = entries_.begin();
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + 1 < order.size() && (order[i + 1] >> 32) == (order[i] >> 32)) continue;
    const auto column = static_cast<std::int32_t>(sorted.lowColumn + static_cast<std::int64_t>(order[i] >> 32));
    while (settled != entries_.end() && settled->column < column) merged.push_back(std::move(*settled++));
    if (settled != entries_.end() && settled->column == column) ++settled;
    const auto low = static_cast<std::uint32_t>(order[i]);
    if (weightsOnly) {
      merged.emplace_back(column, E(std::bit_cast<decltype(E::value)>(low)));
    } else {
      merged.push_back(std::move(pending[low]));
    }
  }
  while (settled != entries_.end()) merged.push_back(std::move(*settled++));
  entries_ = std::move(merged);
}

// The pending entries in stable column order, as words whose high half is
// the column's offset from the lowest column and whose low half is the
// weight's bits (`weightsOnly`) or the entry's position: a
// least-significant-digit radix sort of the high halves, ten bits a pass.
// Linear, where a comparison sort of a million entries would cost several
// times what appending them did.
template <typename E>
typename SparseMatrixT<E>::Row::CSortedPending SparseMatrixT<E>::Row::sortedOrder(const std::vector<Entry>& entries,
                                                                                bool weightsOnly) {
  std::int32_t low = entries.front().column;
  std::int32_t high = low;
  for (const Entry& entry : entries) {
    low = std::min(low, entry.column);
    high = std::max(high, entry.column);
  }
  CSortedPending sorted{low, std::vector<std::uint64_t>(entries.size())};
  std::vector<std::uint64_t>& order = sorted.words;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(entries[i].column) - low);
    const std::uint32_t payload = weightsOnly ? std::bit_cast<std::uint32_t>(entries[i].value) : static_cast<std::uint32_t>(i);
    order[i] = (offset << 32) | payload;
  }
  constexpr unsigned kBits = 10;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low);
  std::vector<std::uint64_t> buffer(order.size());
  std::vector<std::size_t> start(kBuckets + 1);
  for (unsigned shift = 32; shift < 64 && (span >> (shift - 32)) != 0; shift += kBits) {
    std::fill(start.begin(), start.end(), 0);
    for (const std::uint64_t word : order) ++start[((word >> shift) & (kBuckets - 1)) + 1];
    for (std::size_t b = 1; b <= kBuckets; ++b) start[b] += start[b - 1];
    for (const std::uint64_t word : order) buffer[start[(word >> shift) & (kBuckets - 1)]++] = word;
    order.swap(buffer);
  }
  return sorted;
}

template <typename E>
std::int64_t SparseMatrixT<E>::edgeCount() const {
  std::int64_t count = 0;
  for (const Row& row : rows_) count += static_cast<std::int64_t>(row.size());
  return count;
}

template <typename E>
void SparseMatrixT<E>::resize(std::int32_t rowCount, std::int32_t columnCount) {
  assert(rowCount >= 0 && columnCount >= 0);
  clearEdges();
  rows_.resize(static_cast<std::size_t>(rowCount));
  columnCount_ = columnCount;
}

template <typename E>
void SparseMatrixT<E>::addRows(std::int32_t count) {
  assert(count >= 0);
  rows_.resize(rows_.size() + static_cast<std::size_t>(count));
}
