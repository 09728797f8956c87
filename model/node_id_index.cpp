#include "model/node_id_index.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "base/worker_pool.h"

namespace {

// Below this many ids the threads' hand-off costs more than it saves.
constexpr std::size_t kAddedOnThreads = std::size_t{1} << 12;
// The ids a stretch keeps aside for the caller, whose run leaves it: with a
// table at most half full, runs that long are rare.
constexpr std::size_t kCrossingRoom = 256;

}  // namespace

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

void CNodeIdIndex::grow() { rehash(slots_.empty() ? 16 : slots_.size() * 2); }

void CNodeIdIndex::reserve(std::size_t count) {
  std::size_t size = slots_.empty() ? 16 : slots_.size();
  while ((used_ + count + 1) * 2 > size) size *= 2;
  if (size != slots_.size()) rehash(size);
}

void CNodeIdIndex::place(const CNodeIdKey& key, std::int32_t index) noexcept {
  std::size_t at = home(key.hash);
  while (slots_[at].index >= 0) at = next(at);
  slots_[at].key = key.key;
  slots_[at].index = index;
}

bool CNodeIdIndex::addNewInStretch(std::span<const CNodeIdKey> keys, std::int32_t firstIndex, std::size_t from,
                                   std::size_t to, std::vector<std::uint32_t>& crossing) noexcept {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::size_t at = home(keys[i].hash);
    if (at < from || at >= to) continue;
    while (at < to && slots_[at].index >= 0) ++at;
    if (at == to) {
      if (crossing.size() == crossing.capacity()) return false;
      crossing.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    slots_[at].key = keys[i].key;
    slots_[at].index = firstIndex + static_cast<std::int32_t>(i);
  }
  return true;
}

void CNodeIdIndex::addNew(std::span<const CNodeIdKey> keys, std::int32_t firstIndex, CWorkerPool& pool) noexcept {
  assert((used_ + keys.size() + 1) * 2 <= slots_.size());
  const std::size_t stretches = keys.size() < kAddedOnThreads ? 1 : pool.threadCount();
  bool placedAll = false;
  if (stretches > 1) {
    try {
      std::vector<std::vector<std::uint32_t>> crossing(stretches);
      for (auto& ids : crossing) ids.reserve(kCrossingRoom);
      std::vector<unsigned char> complete(stretches, 0);
      pool.run(stretches, [&](std::size_t t) {
        complete[t] = addNewInStretch(keys, firstIndex, slots_.size() * t / stretches,
                                      slots_.size() * (t + 1) / stretches, crossing[t]);
      });
      placedAll = std::find(complete.begin(), complete.end(), 0) == complete.end();
      if (placedAll) {
        for (const auto& ids : crossing) {
          for (const std::uint32_t i : ids) place(keys[i], firstIndex + static_cast<std::int32_t>(i));
        }
      }
    } catch (...) {
      // No threads or no memory for the lists: the caller places what is left.
    }
  }
  if (!placedAll) {
    // Some may be in place already: those are skipped.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const auto index = firstIndex + static_cast<std::int32_t>(i);
      std::size_t at = home(keys[i].hash);
      while (slots_[at].index >= 0 && slots_[at].index != index) at = next(at);
      if (slots_[at].index < 0) place(keys[i], index);
    }
  }
  used_ += keys.size();
}

void CNodeIdIndex::rehash(std::size_t size) {
  // Both tables first: a failure to get them leaves the index as it was.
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
