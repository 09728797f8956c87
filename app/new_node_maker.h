#pragma once

// The nodes of a batch of Add Graph's pieces, made on the worker pool's
// threads: the same nodes, numbered in the same order, as one reader makes
// them one cell after another.
//
// The cells no node was found for are sharded by their ids' hash, and each
// shard keeps the first cell of each id, in table order, on a thread of its
// own; the first cells of the batch are then counted a piece at a time, so
// that a running sum over the pieces gives every new node its number, and
// the sets take the new ids together (CNodeSet::appendNewNodes). Every other
// cell of an id takes its first cell's node.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/graph_piece.h"
#include "model/node_id_key.h"

class CNodeSet;
class CWorkerPool;

class CNewNodeMaker {
public:
  // For the pieces' even cells in `sources`, their odd ones in `targets`,
  // which may be one set.
  CNewNodeMaker(CNodeSet& sources, CNodeSet& targets, CWorkerPool& pool)
      : sources_(sources), targets_(targets), pool_(pool) {}

  // Whether a batch with `notFound` cells is worth the threads.
  bool worthThreads(std::size_t notFound) const noexcept;
  // Lists the piece's cells not found by shard, each id's first in the
  // piece only (a hub's cells in a piece are one): on any thread, once they
  // are looked up.
  void shardCells(CGraphPiece& piece) const;

  // Makes a node for each id of the batch's cells not found, in table
  // order: each cell's node in its piece's `nodes`, the cells that made one
  // in its `made` and its count of nodes created. On a failure the batch's
  // nodes of a set are all made or none.
  void make(std::span<CGraphPiece> batch);

private:
  // The first cell of an id in a shard, or the empty slot.
  struct CFirst {
    std::uint64_t hash = 0;
    std::uint32_t piece = kNone;
    std::uint32_t at = 0;  // in the piece's notFound
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  // Where a cell's node comes from: itself (a first cell) or a first cell.
  static constexpr std::uint64_t kItself = ~std::uint64_t{0};

  struct CSide {
    std::vector<std::string_view> ids;
    std::vector<CNodeIdKey> keys;
  };

  std::size_t sideOf(std::uint32_t cell) const noexcept { return &sources_ == &targets_ ? 0 : cell % 2; }
  // Whether cells `a` and `b` of `piece`, found no node, name the same one.
  bool sameNode(const CGraphPiece& piece, std::uint32_t a, std::uint32_t b) const noexcept;
  // Finds each cell's first cell in the piece.
  void findFirstsInPiece(CGraphPiece& piece) const;
  CNodeSet& set(std::size_t side) const noexcept { return side == 0 ? sources_ : targets_; }
  // Finds the first cell of each id of shard `shard`, and counts them by
  // piece and side.
  void findFirsts(std::span<CGraphPiece> batch, std::size_t shard);
  // Numbers the new nodes of piece `p` and lists their ids for their sets.
  void numberFirsts(std::span<CGraphPiece> batch, std::size_t p);
  // Gives the other cells of piece `p` their first cell's node.
  void followFirsts(std::span<CGraphPiece> batch, std::size_t p) const;

  CNodeSet& sources_;
  CNodeSet& targets_;
  CWorkerPool& pool_;
  std::vector<std::vector<CFirst>> shards_;
  // Per shard, per piece and side: the first cells it found.
  std::vector<std::vector<std::array<std::size_t, 2>>> shardCounts_;
  // Each cell not found's source, piece p's from offsets_[p] on.
  std::vector<std::uint64_t> firstOf_;
  std::vector<std::size_t> offsets_;
  // Per piece and side: how many new nodes the pieces before it made.
  std::vector<std::array<std::size_t, 2>> starts_;
  // Per side: the new ids in node order, the batch's first made_ of them.
  CSide sides_[2];
  std::size_t made_[2] = {0, 0};
};
