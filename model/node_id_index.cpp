#include "model/node_id_index.h"

#include <cassert>
#include <utility>

void CNodeIdIndex::prefetch(const CNodeIdKey& key) const noexcept {
  if (!slots_.empty()) __builtin_prefetch(&slots_[home(key.hash)]);
}

bool CNodeIdIndex::full() const noexcept {
  // At most half full: a look-up of an id that is not there (every new
  // node's) ends at the first empty slot, and at 70 % full that took six
  // probes on average against two and a half here.
  return (used_ + 1) * 2 > slots_.size();
}

void CNodeIdIndex::add(std::string_view id, std::int32_t index) {
  if (full()) grow();
  const CNodeIdKey key = nodeIdKey(id);
  const std::size_t at = slotOf(id, key);
  Slot& slot = slots_[at];
  if (slot.index >= 0) {
    if (counts_.empty()) counts_.assign(slots_.size(), 0);
    ++counts_[at];
    if (index < slot.index) slot.index = index;
    return;
  }
  fill(at, key, index);
}

std::int32_t CNodeIdIndex::findOrAdd(std::string_view id, const CNodeIdKey& key, std::int32_t index) {
  if (!slots_.empty()) {
    const std::size_t at = slotOf(id, key);
    if (slots_[at].index >= 0) return slots_[at].index;
    if (!full()) {
      fill(at, key, index);
      return index;
    }
  }
  grow();
  fill(slotOf(id, key), key, index);
  return index;
}

void CNodeIdIndex::fill(std::size_t at, const CNodeIdKey& key, std::int32_t index) noexcept {
  // The slot's count of further nodes is 0 already: nothing to store there.
  slots_[at].key = key.key;
  slots_[at].index = index;
  ++used_;
}

void CNodeIdIndex::remove(std::string_view id, std::int32_t index,
                          const std::function<std::int32_t(std::int32_t)>& nextWithId) {
  if (used_ == 0) return;
  std::size_t hole = slotOf(id, nodeIdKey(id));
  Slot& slot = slots_[hole];
  if (slot.index < 0) return;
  if (!counts_.empty() && counts_[hole] > 0) {
    --counts_[hole];
    if (slot.index == index) slot.index = nextWithId(index);
    assert(slot.index >= 0);
    return;
  }
  // Backward-shift deletion: pull later entries of the probe run into the
  // hole when their home lies at or before it (cyclically).
  slots_[hole] = Slot{};
  --used_;
  for (std::size_t i = next(hole); slots_[i].index >= 0; i = next(i)) {
    const std::size_t start = home(node_id_key::mix(slots_[i].key));
    const bool movable = (i > hole) ? (start <= hole || start > i) : (start <= hole && start > i);
    if (movable) {
      slots_[hole] = slots_[i];
      slots_[i] = Slot{};
      if (!counts_.empty()) counts_[hole] = std::exchange(counts_[i], 0);
      hole = i;
    }
  }
}

void CNodeIdIndex::clear() noexcept {
  slots_.clear();
  counts_.clear();
  used_ = 0;
}

void CNodeIdIndex::grow() {
  // Both tables first: a failure to get them leaves the index as it was.
  const std::size_t size = slots_.empty() ? 16 : slots_.size() * 2;
  CLargeArray<Slot> slots(size, Slot{});
  CLargeArray<std::uint32_t> counts(counts_.empty() ? 0 : size, 0);
  std::swap(slots, slots_);
  std::swap(counts, counts_);
  for (std::size_t j = 0; j < slots.size(); ++j) {
    if (slots[j].index < 0) continue;
    std::size_t i = home(node_id_key::mix(slots[j].key));
    while (slots_[i].index >= 0) i = next(i);
    slots_[i] = slots[j];
    if (!counts.empty() && counts[j] != 0) counts_[i] = counts[j];
  }
}
