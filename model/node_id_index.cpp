#include "model/node_id_index.h"

#include <cassert>

std::size_t CNodeIdIndex::slotOf(std::string_view id, std::uint32_t hash) const noexcept {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.index < 0 || (slot.hash == hash && idAt_(slot.index) == id)) return i;
  }
}

std::int32_t CNodeIdIndex::find(std::string_view id) const noexcept {
  if (used_ == 0) return -1;
  return slots_[slotOf(id, hashOf(id))].index;
}

void CNodeIdIndex::add(std::string_view id, std::int32_t index) {
  if ((used_ + 1) * 2 > slots_.size()) grow();
  const std::uint32_t hash = hashOf(id);
  Slot& slot = slots_[slotOf(id, hash)];
  if (slot.index >= 0) {
    ++slot.count;
    if (index < slot.index) slot.index = index;
    return;
  }
  slot = Slot{hash, index, 1};
  ++used_;
}

void CNodeIdIndex::remove(std::string_view id, std::int32_t index,
                          const std::function<std::int32_t(std::int32_t)>& nextWithId) {
  if (used_ == 0) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slotOf(id, hashOf(id));
  Slot& slot = slots_[hole];
  if (slot.index < 0) return;
  if (slot.count > 1) {
    --slot.count;
    if (slot.index == index) slot.index = nextWithId(index);
    assert(slot.index >= 0);
    return;
  }
  // Backward-shift deletion: pull later entries of the probe run into the hole.
  slots_[hole] = Slot{};
  --used_;
  for (std::size_t i = (hole + 1) & mask; slots_[i].index >= 0; i = (i + 1) & mask) {
    const std::size_t home = slots_[i].hash & mask;
    const bool movable = (i > hole) ? (home <= hole || home > i) : (home <= hole && home > i);
    if (movable) {
      slots_[hole] = slots_[i];
      slots_[i] = Slot{};
      hole = i;
    }
  }
}

void CNodeIdIndex::clear() noexcept {
  slots_.clear();
  used_ = 0;
}

void CNodeIdIndex::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.index < 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].index >= 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}
