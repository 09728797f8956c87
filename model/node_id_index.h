#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/large_array.h"
#include "model/node_id_key.h"

class CWorkerPool;

// Maps node ids to the lowest index of a node with that id, for one node set.
// The set tells it of every id it appends or changes; the index asks the set
// for ids (`idAt`) only to confirm long ones, so it holds no copy of them.
//
// Open addressing with linear probing over 12-byte slots. A slot's key is
// the id itself for ids of up to eight bytes, packed in a word, and a hash
// of the id otherwise: a look-up of a short id touches one slot and nothing
// else, and a million ids take 24 MB, so a set of a million nodes
// answers nearly as fast as a small one.
class CNodeIdIndex {
public:
  using IdAt = std::function<std::string_view(std::int32_t)>;

  explicit CNodeIdIndex(IdAt idAt) : idAt_(std::move(idAt)) {}
  // Copies and moves keep the entries; the owner points them at its own ids.
  void setIdAt(IdAt idAt) { idAt_ = std::move(idAt); }

  // The lowest index whose id is `id`, or -1; `key` is nodeIdKey(id).
  std::int32_t find(std::string_view id) const noexcept { return find(id, nodeIdKey(id)); }
  std::int32_t find(std::string_view id, const CNodeIdKey& key) const noexcept {
    return used_ == 0 ? -1 : slots_[slotOf(id, key)].index;
  }
  // Fetches the slot where find starts for `key`; a hint, nothing more.
  // Out of line: inlined into a caller, GCC 12 drops a prefetch that sits
  // under a test, as this one does under the test for an empty table.
  void prefetch(const CNodeIdKey& key) const noexcept;
  // The node at `index` now has `id`.
  void add(std::string_view id, std::int32_t index);
  // find(id) when some node has `id`; otherwise add(id, index), answering
  // `index`.
  std::int32_t findOrAdd(std::string_view id, const CNodeIdKey& key, std::int32_t index);
  // The node at `index` no longer has `id`. `nextWithId` finds the next
  // lowest index holding `id` when `index` was the first of several.
  void remove(std::string_view id, std::int32_t index, const std::function<std::int32_t(std::int32_t)>& nextWithId);
  void clear() noexcept;

  // Makes room for `count` more ids, so that adding them grows nothing, and
  // when it must grow for as many again; a larger table is filled on the
  // threads of `pool`. On a failure to get
  // the memory the index stays as it was.
  void reserve(std::size_t count, CWorkerPool& pool);
  // Adds the ids of `keys`, which no node has yet and which all differ, for
  // the nodes from `firstIndex` on, on the threads of `pool`. Room for them
  // must have been reserved.
  void addNew(std::span<const CNodeIdKey> keys, std::int32_t firstIndex, CWorkerPool& pool) noexcept;

private:
#pragma pack(push, 4)
  struct Slot {
    std::uint64_t key = 0;
    std::int32_t index = -1;  // -1: empty
  };
#pragma pack(pop)
  static_assert(sizeof(Slot) == 12);

  // Maps the hash onto any table size, not only powers of two.
  std::size_t home(std::uint64_t hash) const noexcept {
    __extension__ typedef unsigned __int128 Wide;
    return static_cast<std::size_t>((static_cast<Wide>(hash) * slots_.size()) >> 64);
  }
  std::size_t next(std::size_t position) const noexcept { return position + 1 == slots_.size() ? 0 : position + 1; }
  // The slot holding the first node with `id`, or the empty slot where it
  // would go. Inline, so that a loop of look-ups has several under way at
  // once while their slots come from memory.
  std::size_t slotOf(std::string_view id, const CNodeIdKey& key) const noexcept {
    for (std::size_t i = home(key.hash);; i = next(i)) {
      const Slot& slot = slots_[i];
      if (slot.index < 0) return i;
      if (slot.key == key.key && (!key.isHashed() || idAt_(slot.index) == id)) return i;
    }
  }
  bool full() const noexcept;
  // Puts a first node with `key` in the empty slot `at`.
  void fill(std::size_t at, const CNodeIdKey& key, std::int32_t index) noexcept;
  void grow();
  // Rebuilds the table with `size` slots, on the threads of `pool` if any.
  void rehash(std::size_t size, CWorkerPool* pool);

  // An entry to place in the table: its slot and its count of further nodes.
  struct Entry {
    Slot slot;
    std::uint64_t hash = 0;
    std::uint32_t count = 0;
  };
  // Places the `count` entries entryAt(i) (those with an index, each a
  // different id, none in the table yet) in the first empty slot of their
  // run; on the threads of `pool`, if any, when there are enough of them.
  template <typename EntryAt>
  void placeAll(std::size_t count, const EntryAt& entryAt, CWorkerPool* pool) noexcept;
  template <typename EntryAt>
  void placeInStretches(std::size_t count, const EntryAt& entryAt, CWorkerPool& pool);
  void place(const Entry& entry) noexcept;
  // The table cut in `stretches` stretches of slots, by home slot.
  std::size_t stretchStart(std::size_t stretch, std::size_t stretches) const noexcept {
    return (slots_.size() * stretch + stretches - 1) / stretches;
  }
  std::size_t stretchOf(std::size_t home, std::size_t stretches) const noexcept {
    return home * stretches / slots_.size();
  }

  IdAt idAt_;
  CLargeTable<Slot> slots_;
  // Beside slots_: how many nodes hold that id besides the first. Apart, so
  // that look-ups read denser slots; counting the others only, so that a
  // new id stores nothing here (a store to a line not in the cache costs as
  // much as the look-up); empty, all zero, until an id is held twice: most
  // sets never have that.
  CLargeArray<std::uint32_t> counts_;
  std::size_t used_ = 0;
};
