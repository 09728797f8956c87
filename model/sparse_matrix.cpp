#include "model/sparse_matrix.h"

#include "model/attribute_edge.h"

template <typename E>
void SparseMatrixT<E>::Row::setSorted(const std::uint64_t* keys, const std::uint64_t* end, std::size_t distinct,
                                      std::uint64_t columnMask, const E& edge) {
  CBorrowingArray<Entry>& entries = settled();
  const auto columnOf = [columnMask](std::uint64_t key) { return static_cast<std::int32_t>(key & columnMask); };
  if (entries.empty() || entries.back().column < columnOf(*keys)) {
    entries.reserve(entries.size() + distinct);
    for (const std::uint64_t* key = keys; key != end; ++key) {
      if (key == keys || *key != key[-1]) entries.emplace_back(columnOf(*key), edge);
    }
    return;
  }
  CBorrowingArray<Entry> merged;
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
void SparseMatrixT<E>::makeEntries(const std::uint64_t* keys, const std::uint64_t* end, Entry* into,
                                   std::uint64_t columnMask, const E& edge, CWorkerPool& pool) {
  // Parts that start at a key of their own, each counting its distinct keys
  // and then making their entries after those of the parts before it.
  const std::size_t count = static_cast<std::size_t>(end - keys);
  const std::size_t parts = pool.threadCount();
  std::vector<std::size_t> bounds(parts + 1, count);
  for (std::size_t k = 0; k < parts; ++k) {
    std::size_t at = std::max(k == 0 ? 0 : bounds[k - 1], count * k / parts);
    while (at > 0 && at < count && keys[at] == keys[at - 1]) ++at;
    bounds[k] = at;
  }
  std::vector<std::size_t> before(parts + 1, 0);
  pool.run(parts, [&](std::size_t k) { before[k + 1] = distinctKeys(keys + bounds[k], keys + bounds[k + 1]); });
  for (std::size_t k = 0; k < parts; ++k) before[k + 1] += before[k];
  pool.run(parts, [&](std::size_t k) {
    Entry* at = into + before[k];
    for (std::size_t i = bounds[k]; i < bounds[k + 1]; ++i) {
      if (i == bounds[k] || keys[i] != keys[i - 1]) {
        std::construct_at(at++, static_cast<std::int32_t>(keys[i] & columnMask), edge);
      }
    }
  });
}

template <typename E>
void SparseMatrixT<E>::setEdges(CLargeArray<std::uint64_t>& cells, const E& edge, CWorkerPool* pool) {
  if (cells.empty()) return;
  // Packed as row << columnBits | column, the cells sort on no more bits than
  // the two numbers need.
  // A large batch is looked over and packed on the pool's threads.
  const auto forRanges = [&](const std::function<void(std::size_t, std::size_t)>& task) {
    if (pool == nullptr || cells.size() < kSharedCells) return task(0, cells.size());
    pool->forRanges(cells.size(), kSharedCells / 4, task);
  };
  std::uint64_t highestColumn = 0;
  std::uint64_t highestRow = 0;
  std::mutex highest;
  forRanges([&](std::size_t begin, std::size_t end) {
    std::uint64_t column = 0;
    std::uint64_t row = 0;
    for (std::size_t i = begin; i < end; ++i) {
      column = std::max(column, cells[i] & 0xFFFFFFFFu);
      row = std::max(row, cells[i] >> 32);
    }
    const std::lock_guard<std::mutex> lock(highest);
    highestColumn = std::max(highestColumn, column);
    highestRow = std::max(highestRow, row);
  });
  const unsigned columnBits = static_cast<unsigned>(std::bit_width(highestColumn));
  const std::uint64_t columnMask = (std::uint64_t{1} << columnBits) - 1;
  forRanges([&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) cells[i] = ((cells[i] >> 32) << columnBits) | (cells[i] & 0xFFFFFFFFu);
  });
  const unsigned sortBits = columnBits + static_cast<unsigned>(std::bit_width(highestRow));
  // A large batch gets room for an entry per cell: the sort's scratch space
  // first (a word per cell), then the rows that are empty now, unless
  // repeated cells would leave more than a quarter of it unused; those rows
  // then get a block their size. (A small batch, such as one weight's cells
  // of a file whose weights vary, is not worth a block.)
  const bool lend = cells.size() * sizeof(Entry) >= kLargeBlockBytes;
  CLargeBlock block;
  if (lend) {
    block = CLargeBlock(cells.size() * sizeof(Entry));
    radixSort(cells, sortBits, 0, reinterpret_cast<std::uint64_t*>(block.get()), pool);
  } else {
    radixSort(cells, sortBits);
  }
  if (highestRow >= rows_.size()) keepRows(static_cast<std::size_t>(highestRow) + 1);
  // The rows are set a stretch of them at a time, on the pool's threads when
  // there is one: each stretch starts at a row's first cell, and its rows
  // take their slices after those of the stretches before it, as one pass in
  // row order would give them.
  const std::vector<std::size_t> starts = rowRunStarts(cells, columnBits, lend && pool != nullptr ? pool : nullptr);
  const std::size_t stretches = starts.size() - 1;
  const auto forEachStretch = [&](const std::function<void(std::size_t)>& task) {
    if (stretches > 1) return pool->run(stretches, task);
    for (std::size_t s = 0; s < stretches; ++s) task(s);
  };
  const auto forEachRun = [&](std::size_t stretch, const auto& visit) {
    forEachRowRun(cells.data() + starts[stretch], cells.data() + starts[stretch + 1], columnBits, visit);
  };
  std::vector<std::size_t> lentBefore(stretches + 1, 0);  // entries lent to the stretches before
  if (lend) {
    forEachStretch([&](std::size_t s) {
      forEachRun(s, [&](std::uint64_t row, const std::uint64_t* first, const std::uint64_t* last) {
        if (rows_[row].unused()) lentBefore[s + 1] += distinctKeys(first, last);
      });
    });
    for (std::size_t s = 0; s < stretches; ++s) lentBefore[s + 1] += lentBefore[s];
  }
  const std::size_t lent = lentBefore.back();
  if (lent > 0 && lent * 4 < cells.size() * 3) block = CLargeBlock(lent * sizeof(Entry));
  Entry* const slices = lent > 0 ? reinterpret_cast<Entry*>(block.get()) : nullptr;
  if (slices != nullptr) {
    blocks_.push_back(std::move(block));
    blockBytes_ += blocks_.back().size();
  }
  std::vector<std::size_t> left(stretches, 0);
  forEachStretch([&](std::size_t s) {
    Entry* slice = slices != nullptr ? slices + lentBefore[s] : nullptr;
    forEachRun(s, [&](std::uint64_t row, const std::uint64_t* first, const std::uint64_t* last) {
      assert(row < rows_.size());  // kept above
      Row& target = rows_[row];
      const std::size_t distinct = distinctKeys(first, last);
      const std::size_t lentBytes = target.lentBytes();
      if (slice != nullptr && target.unused() && stretches == 1 && pool != nullptr && pool->threadCount() > 1 &&
          static_cast<std::size_t>(last - first) >= kSharedCells) {
        // One row of a large batch, such as a hub's: its entries are made on
        // the threads, each a part of the cells at its place.
        makeEntries(first, last, slice, columnMask, edge, *pool);
        target.entries_ = CBorrowingArray<Entry>::borrowingFilled(slice, distinct);
        slice += distinct;
        return;
      }
      if (slice != nullptr && target.unused()) {
        target.entries_ = CBorrowingArray<Entry>::borrowing(slice, distinct);
        slice += distinct;
      }
      target.setSorted(first, last, distinct, columnMask, edge);
      if (lentBytes != 0) left[s] += lentBytes - target.lentBytes();
    });
  });
  cells.clear();
  const std::size_t leftBytes = std::accumulate(left.begin(), left.end(), std::size_t{0});
  if (leftBytes != 0) leaveBlocks(leftBytes);
}

template <typename E>
template <EdgeCombine kCombine>
void SparseMatrixT<E>::Row::combineSorted(const std::uint64_t* keys, const std::uint64_t* end,
                                          const std::uint64_t* later, std::size_t distinct, unsigned shift,
                                          std::uint64_t columnMask, std::uint64_t indexMask, const Value* values,
                                          std::int32_t rowIndex, CCellValuesT<Value>* record) {
  // The values lie all over the batch: each is asked for this many keys
  // before it is joined, so that the reads overlap.
  constexpr std::ptrdiff_t kAhead = 32;
  const auto valueOf = [&](const std::uint64_t* key) {
    if (later - key > kAhead) __builtin_prefetch(&values[key[kAhead] & indexMask]);
    return values[*key & indexMask];
  };
  // A float weight is joined in double and rounded once, when the cell is
  // set: added up in single precision, a million rows of 0.1 come to 100958,
  // and a count stops at 2^24, where adding 1 no longer changes a float.
  // Past the range of a float a sum is the largest float of its sign, as a
  // weight read from text is: an infinity would be saved as no number.
  using Joined = std::conditional_t<std::is_same_v<Value, float>, double, Value>;
  const auto join = [](Joined held, Value added) -> Joined {
    if constexpr (kCombine == EdgeCombine::Replace) return added;
    if constexpr (kCombine == EdgeCombine::Keep) return held;
    if constexpr (kCombine == EdgeCombine::Add) return held + static_cast<Joined>(added);
    if constexpr (kCombine == EdgeCombine::Max) return std::max(held, static_cast<Joined>(added));
  };
  const auto stored = [](Joined joined) -> Value {
    if constexpr (std::is_same_v<Value, float>) {
      return toFiniteFloat(joined);
    } else {
      return joined;
    }
  };
  const auto columnOf = [shift, columnMask](std::uint64_t key) {
    return static_cast<std::int32_t>((key >> shift) & columnMask);
  };
  CBorrowingArray<Entry>& entries = settled();
  CBorrowingArray<Entry> merged;
  const bool appending = entries.empty() || entries.back().column < columnOf(*keys);
  CBorrowingArray<Entry>& out = appending ? entries : merged;
  out.reserve(entries.size() + distinct);
  auto old = entries.begin();
  for (const std::uint64_t* key = keys; key != end;) {
    const std::int32_t column = columnOf(*key);
    E* held = nullptr;
    if (!appending) {
      while (old != entries.end() && old->column < column) merged.push_back(std::move(*old++));
      if (old != entries.end() && old->column == column) held = &old->edge();
    }
    // Joined in batch order from the value held, so that sums come out as
    // they would one cell after the other.
    Joined joined = held != nullptr ? join(held->value, valueOf(key)) : valueOf(key);
    for (++key; key != end && columnOf(*key) == column; ++key) joined = join(joined, valueOf(key));
    const Value value = stored(joined);
    if (held != nullptr) {
      E edge = std::move(*held);
      ++old;
      if constexpr (kCombine == EdgeCombine::Replace) {
        edge = E(value);
      } else {
        edge.value = value;
      }
      merged.emplace_back(column, std::move(edge));
    } else {
      out.emplace_back(column, E(value));
    }
    if (record != nullptr) record->add(rowIndex, column, value);
  }
  if (!appending) {
    while (old != entries.end()) merged.push_back(std::move(*old++));
    entries = std::move(merged);
  }
}

template <typename E>
void SparseMatrixT<E>::findRowRuns(const CLargeArray<std::uint64_t>& keys, unsigned rowShift, unsigned indexBits,
                                   std::vector<CRowRun>& runs) {
  runs.clear();
  for (std::size_t i = 0; i < keys.size();) {
    const std::uint64_t row = keys[i] >> rowShift;
    std::size_t j = i + 1;
    std::size_t distinct = 1;
    for (; j < keys.size() && (keys[j] >> rowShift) == row; ++j) {
      distinct += (keys[j] >> indexBits) != (keys[j - 1] >> indexBits);
    }
    runs.push_back({static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j),
                    static_cast<std::uint32_t>(distinct)});
    i = j;
  }
}

template <typename E>
typename SparseMatrixT<E>::Entry* SparseMatrixT<E>::lendToEmptyRows(CLargeBlock& block,
                                                                    const std::vector<CRowRun>& runs,
                                                                    std::size_t keyCount) {
  std::size_t lent = 0;
  for (const CRowRun& run : runs) {
    if (rows_[run.row].unused()) lent += run.distinct;
  }
  if (lent == 0) return nullptr;
  if (lent * 4 < keyCount * 3) block = CLargeBlock(lent * sizeof(Entry));
  blocks_.push_back(std::move(block));
  blockBytes_ += blocks_.back().size();
  return reinterpret_cast<Entry*>(blocks_.back().get());
}

template <typename E>
void SparseMatrixT<E>::combineEdges(CCellValuesT<Value>& batch, EdgeCombine combine, CCellValuesT<Value>* settled) {
  assert(batch.cells.size() == batch.values.size());
  if (batch.empty()) return;
  std::uint64_t highestColumn = 0;
  std::uint64_t highestRow = 0;
  for (const std::uint64_t cell : batch.cells) {
    highestColumn = std::max(highestColumn, cell & 0xFFFFFFFFu);
    highestRow = std::max(highestRow, cell >> 32);
  }
  if (highestRow >= rows_.size()) keepRows(static_cast<std::size_t>(highestRow) + 1);
  // A key is the cell, packed as in setEdges, above the cell's place in the
  // batch: sorting the keys by their cells, stably, then keeps a cell's
  // values in batch order, and the place finds each value. Cells and place
  // share 64 bits; a batch whose places need more bits than the cells leave
  // goes in parts, one after the other (rows and columns of 2^24 nodes leave
  // a part 65,536 cells), and no part is of more than 2^32 cells.
  const unsigned columnBits = static_cast<unsigned>(std::bit_width(highestColumn));
  const unsigned rowBits = static_cast<unsigned>(std::bit_width(highestRow));
  const unsigned cellBits = columnBits + rowBits;
  assert(cellBits <= 62);
  const unsigned indexBits = std::min({64u - cellBits, static_cast<unsigned>(std::bit_width(batch.size())), 32u});
  const std::size_t part = std::size_t{1} << indexBits;
  const std::uint64_t columnMask = (std::uint64_t{1} << columnBits) - 1;
  const std::uint64_t indexMask = part - 1;
  // A batch in one part becomes its keys in place.
  CLargeArray<std::uint64_t> partKeys;
  CLargeArray<std::uint64_t>& keys = part >= batch.size() ? batch.cells : partKeys;
  std::vector<CRowRun> runs;
  std::size_t left = 0;
  for (std::size_t first = 0; first < batch.size(); first += part) {
    const std::size_t last = std::min(batch.size(), first + part);
    if (&keys == &partKeys) keys.assign(batch.cells.begin() + first, batch.cells.begin() + last);
    for (std::size_t i = 0; i < last - first; ++i) {
      const std::uint64_t cell = keys[i];
      keys[i] = (((cell >> 32) << columnBits) | (cell & 0xFFFFFFFFu)) << indexBits | i;
    }
    // Rows empty now share a block, as setEdges gives them one, which first
    // serves the sort as its scratch space.
    const bool lend = keys.size() * sizeof(Entry) >= kLargeBlockBytes;
    CLargeBlock block;
    if (lend) {
      block = CLargeBlock(keys.size() * sizeof(Entry));
      radixSort(keys, cellBits, indexBits, reinterpret_cast<std::uint64_t*>(block.get()));
    } else {
      radixSort(keys, cellBits, indexBits);
    }
    // The keys' runs of one row each, found once for the two passes below.
    findRowRuns(keys, indexBits + columnBits, indexBits, runs);
    Entry* slice = lend ? lendToEmptyRows(block, runs, keys.size()) : nullptr;
    const Value* values = batch.values.data() + first;
    for (std::size_t i = 0; i < std::min<std::size_t>(32, keys.size()); ++i)
      __builtin_prefetch(&values[keys[i] & indexMask]);
    for (const CRowRun& run : runs) {
      Row& target = rows_[run.row];
      const std::size_t lentBefore = target.lentBytes();
      if (slice != nullptr && target.unused()) {
        target.entries_ = CBorrowingArray<Entry>::borrowing(slice, run.distinct);
        slice += run.distinct;
      }
      const auto joinRow = [&]<EdgeCombine kCombine>() {
        target.template combineSorted<kCombine>(keys.data() + run.begin, keys.data() + run.end,
                                                keys.data() + keys.size(), run.distinct, indexBits, columnMask,
                                                indexMask, values, static_cast<std::int32_t>(run.row), settled);
      };
      switch (combine) {
        case EdgeCombine::Replace: joinRow.template operator()<EdgeCombine::Replace>(); break;
        case EdgeCombine::Keep: joinRow.template operator()<EdgeCombine::Keep>(); break;
        case EdgeCombine::Add: joinRow.template operator()<EdgeCombine::Add>(); break;
        case EdgeCombine::Max: joinRow.template operator()<EdgeCombine::Max>(); break;
      }
      if (lentBefore != 0) left += lentBefore - target.lentBytes();
    }
  }
  batch.clear();
  if (left != 0) leaveBlocks(left);
}

// The pending words are put in stable column order by a radix sort of their
// columns' offsets from the lowest: linear, where a comparison sort of a
// million edges would cost several times what appending them did. The row is
// then built in one ordered pass.
template <typename E>
void SparseMatrixT<E>::Row::merge() const {
  CLargeArray<std::uint64_t> words = std::move(*pending_);
  pending_.reset();
  const auto columnOf = [](std::uint64_t word) { return static_cast<std::int32_t>(word >> 32); };
  std::int32_t low = columnOf(words.front());
  std::int32_t high = low;
  for (const std::uint64_t word : words) {
    low = std::min(low, columnOf(word));
    high = std::max(high, columnOf(word));
  }
  // Columns become offsets from the lowest, sorted in the high halves; the
  // weights in the low halves ride along.
  for (std::uint64_t& word : words) {
    word = std::uint64_t{static_cast<std::uint32_t>(columnOf(word) - low)} << 32 | static_cast<std::uint32_t>(word);
  }
  radixSort(words, static_cast<unsigned>(std::bit_width(static_cast<std::uint32_t>(high - low))), 32);
  // Merge into the settled entries. Of several writes to one column the last
  // wins: the sort is stable, so that is the last of its run.
  CBorrowingArray<Entry> merged;
  merged.reserve(entries_.size() + words.size());
  auto settled = entries_.begin();
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::int32_t column = low + columnOf(words[i]);
    if (i + 1 < words.size() && columnOf(words[i + 1]) == columnOf(words[i])) continue;
    while (settled != entries_.end() && settled->column < column) merged.push_back(std::move(*settled++));
    if (settled != entries_.end() && settled->column == column) ++settled;
    merged.emplace_back(column, E(std::bit_cast<decltype(E::value)>(static_cast<std::uint32_t>(words[i]))));
  }
  while (settled != entries_.end()) merged.push_back(std::move(*settled++));
  entries_ = std::move(merged);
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
  rows_.clear();
  dropBlocks();
  rowCount_ = rowCount;
  columnCount_ = columnCount;
}

template <typename E>
void SparseMatrixT<E>::keepRows(std::size_t count) {
  assert(count <= static_cast<std::size_t>(rowCount_));
  // Room first for exactly what is asked (one Add Graph sizes its rows once);
  // after that geometric, past rowCount() if need be, since rows may be
  // added one by one just before they are kept.
  if (count > rows_.capacity()) {
    rows_.reserve(rows_.empty() ? count : std::max(count, rows_.capacity() + rows_.capacity() / 2));
  }
  rows_.resize(count);
}

template <typename E>
void SparseMatrixT<E>::reclaimBlocks() {
  // The block a row's slice lies in.
  const auto blockOf = [this](const Row& row) {
    const char* at = reinterpret_cast<const char*>(row.entries_.begin());
    std::size_t b = 0;
    while (b < blocks_.size() && !(at >= blocks_[b].get() && at < blocks_[b].get() + blocks_[b].size())) ++b;
    assert(b < blocks_.size());
    return b;
  };
  std::vector<std::size_t> live(blocks_.size(), 0);
  for (const Row& row : rows_) {
    if (row.lentBytes() != 0) live[blockOf(row)] += row.lentBytes();
  }
  std::vector<bool> going(blocks_.size());
  for (std::size_t b = 0; b < blocks_.size(); ++b) going[b] = live[b] * 2 < blocks_[b].size();
  std::vector<CLargeBlock> kept;
  kept.reserve(blocks_.size());
  for (Row& row : rows_) {
    if (row.entries_.borrowed() && going[blockOf(row)]) row.entries_.ownMemory();
  }
  std::size_t keptBytes = 0;
  std::size_t keptLeft = 0;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    if (going[b]) continue;
    keptBytes += blocks_[b].size();
    keptLeft += blocks_[b].size() - live[b];
    kept.push_back(std::move(blocks_[b]));
  }
  blocks_ = std::move(kept);
  blockBytes_ = keptBytes;
  leftBytes_ = keptLeft;
}

// The one edge type of the system; a matrix of another would need its own line.
template class SparseMatrixT<CAttributeEdge<float>>;
