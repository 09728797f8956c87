/*
 * Makes nodes for the cells of a batch whose ids were not found, on several threads, with one node
 * for each distinct id of a side. Each piece first goes through shardCells, which drops its own
 * repeats and sorts the rest by hash; make then finds the first cell of each id across pieces,
 * numbers these firsts, appends them to their sets and gives every repeat its first's node.
 * Threads share no table, because the hash sends all copies of an id to one shard. The numbers
 * follow piece and cell order, so they do not depend on which thread finishes first.
 */
#include "app/new_node_maker.h"

#include <algorithm>
#include <bit>

#include "base/worker_pool.h"
#include "model/node_set.h"

namespace {

// Below this many cells not found in a batch, one thread makes their nodes
// faster than the threads hand the work along.
constexpr std::size_t kNotFoundOnThreads = std::size_t{1} << 11;

// The shard of `hash` among `shards`, by its high bits; a shard's table
// places ids by the low ones.
std::size_t shardOf(std::uint64_t hash, std::size_t shards) noexcept {
  // The upper half of the 128-bit product scales the hash to 0 up to shards - 1 without a
  // division: a hash of 2^63 with 4 shards gives 2.
  __extension__ typedef unsigned __int128 Wide;
  return static_cast<std::size_t>((static_cast<Wide>(hash) * shards) >> 64);
}

}  // namespace

bool CNewNodeMaker::worthThreads(std::size_t notFound) const noexcept {
  return pool_.threadCount() > 1 && notFound >= kNotFoundOnThreads;
}

// A counting sort that must run on each piece before make, with the same thread count, as make
// reads shardStarts and byShard by shard number. Counts go one place up and are then summed:
// shards of 2, 0 and 1 cells give the starts 0, 2, 2, 3.
void CNewNodeMaker::shardCells(CGraphPiece& piece) const {
  findFirstsInPiece(piece);
  const std::size_t shards = pool_.threadCount();
  piece.shardStarts.assign(shards + 1, 0);
  for (std::size_t i = 0; i < piece.notFoundKeys.size(); ++i) {
    if (piece.firstInPiece[i] == kFirstInPiece) ++piece.shardStarts[shardOf(piece.notFoundKeys[i].hash, shards) + 1];
  }
  for (std::size_t k = 1; k <= shards; ++k) piece.shardStarts[k] += piece.shardStarts[k - 1];
  piece.byShard.resize(piece.shardStarts.back());
  // A copy of the starts serves as write positions, so shardStarts itself stays intact for
  // findFirsts. Cells keep their order within a shard.
  std::vector<std::uint32_t> at(piece.shardStarts.begin(), piece.shardStarts.end() - 1);
  for (std::size_t i = 0; i < piece.notFoundKeys.size(); ++i) {
    if (piece.firstInPiece[i] != kFirstInPiece) continue;
    piece.byShard[at[shardOf(piece.notFoundKeys[i].hash, shards)]++] = static_cast<std::uint32_t>(i);
  }
}

// Both arguments are places in notFound. Equal keys settle the matter unless the key is hashed;
// then two ids may share one, and the cell texts decide.
bool CNewNodeMaker::sameNode(const CGraphPiece& piece, std::uint32_t a, std::uint32_t b) const noexcept {
  const CNodeIdKey& keyA = piece.notFoundKeys[a];
  const CNodeIdKey& keyB = piece.notFoundKeys[b];
  if (keyA.key != keyB.key || sideOf(piece.notFound[a]) != sideOf(piece.notFound[b])) return false;
  return !keyA.isHashed() || piece.cell(piece.notFound[a]) == piece.cell(piece.notFound[b]);
}

void CNewNodeMaker::findFirstsInPiece(CGraphPiece& piece) const {
  const std::size_t count = piece.notFound.size();
  piece.firstInPiece.assign(count, kFirstInPiece);
  // Slots hold a place in notFound plus one; at most half full.
  std::vector<std::uint32_t>& table = piece.firstsTable;
  // For 3 cells, 22 rounds up to 32 slots. The power of two lets the mask stand for a remainder,
  // and the free slots ensure that each probe ends.
  table.assign(std::bit_ceil(2 * count + 16), 0);
  const std::size_t mask = table.size() - 1;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = piece.notFoundKeys[i].hash & mask;
    for (; table[at] != 0; at = (at + 1) & mask) {
      const std::uint32_t first = table[at] - 1;
      if (sameNode(piece, first, static_cast<std::uint32_t>(i))) {
        piece.firstInPiece[i] = first;
        break;
      }
    }
    // The slot is empty only if no equal cell was met. Repeats are not stored, so a later repeat
    // points straight to the first and not to another repeat.
    if (table[at] == 0) table[at] = static_cast<std::uint32_t>(i) + 1;
  }
}

void CNewNodeMaker::make(std::span<CGraphPiece> batch) {
  // The buffers only grow, so that a batch writes nothing it does not use.
  offsets_.resize(batch.size() + 1);
  offsets_[0] = 0;
  // Gives each piece its own stretch of firstOf_: pieces of 3 and 5 cells start at 0 and 3, with 8
  // in all.
  for (std::size_t p = 0; p < batch.size(); ++p) offsets_[p + 1] = offsets_[p] + batch[p].notFound.size();
  if (firstOf_.size() < offsets_.back()) firstOf_.resize(offsets_.back());
  starts_.resize(batch.size());
  shards_.resize(pool_.threadCount());
  shardCounts_.resize(pool_.threadCount());

  pool_.run(shards_.size(), [&](std::size_t shard) { findFirsts(batch, shard); });
  for (std::size_t side = 0; side < 2; ++side) {
    std::size_t next = 0;
    for (std::size_t p = 0; p < batch.size(); ++p) {
      // Sums a piece's firsts over all shards to learn where its new nodes begin: 2 firsts in
      // piece 0 and 3 in piece 1 give starts 0 and 2, and 5 made. Pieces can then be numbered at
      // the same time without overlapping.
      starts_[p][side] = next;
      for (const auto& counts : shardCounts_) next += counts[p][side];
    }
    made_[side] = next;
    if (sides_[side].ids.size() < next) {
      sides_[side].ids.resize(next);
      sides_[side].keys.resize(next);
    }
  }
  // Must come before the append, because numberFirsts counts on from the sets' present node
  // counts.
  pool_.run(batch.size(), [&](std::size_t p) { numberFirsts(batch, p); });
  for (std::size_t side = 0; side < 2; ++side) {
    if (made_[side] == 0) continue;
    set(side).appendNewNodes(std::span(sides_[side].ids).first(made_[side]),
                             std::span(sides_[side].keys).first(made_[side]), pool_);
  }
  // Waits until all firsts are numbered, as a repeat's first may lie in another piece.
  pool_.run(batch.size(), [&](std::size_t p) { followFirsts(batch, p); });
}

// Walks pieces and cells in order, so the entry kept for an id is its earliest cell in the batch.
void CNewNodeMaker::findFirsts(std::span<CGraphPiece> batch, std::size_t shard) {
  std::vector<CFirst>& firsts = shards_[shard];
  // About a third full for the shard's even share of the cells.
  std::size_t cells = 0;
  for (const CGraphPiece& piece : batch) cells += piece.byShard.size();
  firsts.assign(std::bit_ceil(3 * cells / shards_.size() + 16), CFirst{});
  std::vector<std::array<std::size_t, 2>>& counts = shardCounts_[shard];
  counts.assign(batch.size(), {0, 0});
  std::size_t held = 0;
  for (std::size_t p = 0; p < batch.size(); ++p) {
    const CGraphPiece& piece = batch[p];
    for (std::size_t k = piece.shardStarts[shard]; k < piece.shardStarts[shard + 1]; ++k) {
      const std::uint32_t i = piece.byShard[k];
      const std::uint64_t hash = piece.notFoundKeys[i].hash;
      const std::uint32_t cell = piece.notFound[i];
      const std::size_t side = sideOf(cell);
      const std::string_view id = piece.cell(cell);
      // Checked before the probe, since growing moves the entries and would make a slot already
      // found wrong. An uneven shard can thus hold more than its share and still stay at most half
      // full.
      if ((held + 1) * 2 > firsts.size()) {
        // Grown in place: the entries move to their slots in the larger table.
        std::vector<CFirst> larger(2 * firsts.size());
        for (const CFirst& entry : firsts) {
          if (entry.piece == kNone) continue;
          std::size_t at = entry.hash & (larger.size() - 1);
          while (larger[at].piece != kNone) at = (at + 1) & (larger.size() - 1);
          larger[at] = entry;
        }
        firsts.swap(larger);
      }
      const std::size_t mask = firsts.size() - 1;
      std::size_t at = hash & mask;
      for (;; at = (at + 1) & mask) {
        const CFirst& entry = firsts[at];
        if (entry.piece == kNone) break;
        if (entry.hash != hash) continue;
        const CGraphPiece& other = batch[entry.piece];
        const std::uint32_t otherCell = other.notFound[entry.at];
        if (sideOf(otherCell) == side && other.cell(otherCell) == id) break;
      }
      if (firsts[at].piece == kNone) {
        firsts[at] = {hash, static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(i)};
        ++held;
        firstOf_[offsets_[p] + i] = kItself;
        ++counts[p][side];
      } else {
        // Packs the piece into the high 32 bits and the place in its notFound into the low ones;
        // followFirsts takes them apart again.
        firstOf_[offsets_[p] + i] = std::uint64_t{firsts[at].piece} << 32 | firsts[at].at;
      }
    }
  }
}

void CNewNodeMaker::numberFirsts(std::span<CGraphPiece> batch, std::size_t p) {
  CGraphPiece& piece = batch[p];
  // The nodes of the batch come after those of their set.
  const std::size_t base[2] = {static_cast<std::size_t>(sources_.nodeCount()),
                               static_cast<std::size_t>(targets_.nodeCount())};
  std::size_t next[2] = {starts_[p][0], starts_[p][1]};
  for (std::size_t i = 0; i < piece.notFound.size(); ++i) {
    // The order of the tests matters: firstOf_ is not written for repeats within a piece and may
    // hold an earlier batch's value there.
    if (piece.firstInPiece[i] != kFirstInPiece || firstOf_[offsets_[p] + i] != kItself) continue;
    const std::uint32_t cell = piece.notFound[i];
    const std::size_t side = sideOf(cell);
    const std::size_t made = next[side]++;
    // With 10 nodes in the set and 2 made by earlier pieces, this piece's first new node gets
    // number 12.
    piece.nodes[cell] = static_cast<std::int32_t>(base[side] + made);
    sides_[side].ids[made] = piece.cell(cell);
    sides_[side].keys[made] = piece.notFoundKeys[i];
    piece.made.push_back(cell);
  }
  piece.counts.nodesCreated += static_cast<std::int64_t>(piece.made.size());
}

void CNewNodeMaker::followFirsts(std::span<CGraphPiece> batch, std::size_t p) const {
  CGraphPiece& piece = batch[p];
  for (std::size_t i = 0; i < piece.notFound.size(); ++i) {
    // A first in the piece comes before its repeats there.
    if (piece.firstInPiece[i] != kFirstInPiece) {
      piece.nodes[piece.notFound[i]] = piece.nodes[piece.notFound[piece.firstInPiece[i]]];
      continue;
    }
    const std::uint64_t from = firstOf_[offsets_[p] + i];
    if (from == kItself) continue;
    const CGraphPiece& first = batch[from >> 32];
    // Reads only cells that are first in the whole batch, which this pass does not write, so
    // pieces can run side by side.
    piece.nodes[piece.notFound[i]] = first.nodes[first.notFound[from & 0xFFFFFFFF]];
  }
}
