#pragma once

// The nodes of a GraphML document by their ids, for its edges to find.
//
// Not a node set's CNodeIdIndex: that index borrows its ids from its set,
// holds one set's nodes and keeps ids held twice; this table owns its ids,
// maps each to a node of any set, and refuses an id given twice, as a
// document may not hold one.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/node_id_key.h"

namespace graphml_read {

// A node of the network: its set's position and its index.
struct CNodeRef {
  std::uint32_t set;
  std::int32_t index;
};

// The nodes by their GraphML ids, for the edges to find: open addressing
// with linear probing over 12-byte slots keyed as a node set's index keys
// its ids (an id of up to eight bytes is its own key), the ids packed in one
// text. Every edge looks up two ids; a table of a hundred thousand stays
// in the processor's cache where a map of strings would not.
class CFileNodeIds {
public:
  const CNodeRef* find(std::string_view id) const noexcept {
    if (entries_.empty()) return nullptr;
    const CNodeIdKey key = nodeIdKey(id);
    const Slot& slot = slots_[slotOf(id, key)];
    return slot.entry == 0 ? nullptr : &entries_[slot.entry - 1].node;
  }
  // Adds `id` for `node`; false when some node has it already.
  bool add(std::string_view id, CNodeRef node) {
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    const CNodeIdKey key = nodeIdKey(id);
    Slot& slot = slots_[slotOf(id, key)];
    if (slot.entry != 0) return false;
    entries_.push_back({node, text_.size(), id.size()});
    text_.append(id);
    slot = {key.key, static_cast<std::uint32_t>(entries_.size())};
    return true;
  }
  void clear() noexcept {
    slots_.clear();
    entries_.clear();
    text_.clear();
  }

private:
#pragma pack(push, 4)
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t entry = 0;  // entries_ position + 1; 0: empty
  };
#pragma pack(pop)
  struct Entry {
    CNodeRef node;
    std::size_t begin;
    std::size_t size;
  };

  std::string_view idOf(const Entry& entry) const noexcept {
    return std::string_view(text_).substr(entry.begin, entry.size);
  }
  std::size_t slotOf(std::string_view id, const CNodeIdKey& key) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) return i;
      if (slot.key == key.key && (!key.isHashed() || idOf(entries_[slot.entry - 1]) == id)) return i;
    }
  }
  void grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.entry == 0) continue;
      std::size_t i = nodeIdKey(idOf(entries_[slot.entry - 1])).hash & mask;
      while (slots_[i].entry != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;  // a power of two of them, at most half used
  std::vector<Entry> entries_;
  std::string text_;
};

}  // namespace graphml_read
