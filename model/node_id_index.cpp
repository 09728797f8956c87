#include "model/node_id_index.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "base/worker_pool.h"

namespace {

// Below this many entries the threads' hand-off costs more than it saves.
constexpr std::size_t kPlacedOnThreads = std::size_t{1} << 12;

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

void CNodeIdIndex::grow() { rehash(slots_.empty() ? 16 : slots_.size() * 2, nullptr); }

void CNodeIdIndex::reserve(std::size_t count, CWorkerPool& pool) {
  if (!slots_.empty() && (used_ + count + 1) * 2 <= slots_.size()) return;
  // A table that must grow for a batch of ids gets room for another batch
  // as large, while that table stays small: batches come one after another,
  // and each rebuild moves every id held before it; a large table's room
  // would be memory the network keeps.
  constexpr std::size_t kRoomForMoreSlots = std::size_t{1} << 21;
  const auto sizeFor = [&](std::size_t ids) {
    std::size_t size = slots_.empty() ? 16 : slots_.size();
    while ((used_ + ids + 1) * 2 > size) size *= 2;
    return size;
  };
  const std::size_t roomy = sizeFor(2 * count);
  rehash(roomy <= kRoomForMoreSlots ? roomy : sizeFor(count), &pool);
}

void CNodeIdIndex::addNew(std::span<const CNodeIdKey> keys, std::int32_t firstIndex, CWorkerPool& pool) noexcept {
  assert((used_ + keys.size() + 1) * 2 <= slots_.size());
  placeAll(
      keys.size(),
      [&](std::size_t i) {
        return Entry{{keys[i].key, firstIndex + static_cast<std::int32_t>(i)}, keys[i].hash, 0};
      },
      &pool);
  used_ += keys.size();
}

void CNodeIdIndex::place(const Entry& entry) noexcept {
  std::size_t at = home(entry.hash);
  while (slots_[at].index >= 0) at = next(at);
  slots_[at] = entry.slot;
  if (entry.count != 0) counts_[at] = entry.count;
}

template <typename EntryAt>
void CNodeIdIndex::placeAll(std::size_t count, const EntryAt& entryAt, CWorkerPool* pool) noexcept {
  if (pool != nullptr && pool->threadCount() > 1 && count >= kPlacedOnThreads) {
    try {
      return placeInStretches(count, entryAt, *pool);
    } catch (...) {
      // No memory for the lists, which come before any entry is placed.
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Entry entry = entryAt(i);
    if (entry.slot.index >= 0) place(entry);
  }
}

// Each thread fills a stretch of the table with the entries whose home slot
// lies there, so that no two threads touch one slot; an entry whose run
// leaves its stretch is placed after, on the caller. The entries are first
// listed by stretch, a part of them on each thread: counted, then placed in
// the list.
template <typename EntryAt>
void CNodeIdIndex::placeInStretches(std::size_t count, const EntryAt& entryAt, CWorkerPool& pool) {
  const std::size_t stretches = pool.threadCount();
  const std::size_t parts = stretches;
  const auto partStart = [&](std::size_t part) { return count * part / parts; };
  std::vector<std::size_t> starts(parts * stretches + 1, 0);  // [stretch][part]
  std::vector<std::uint32_t> listed(count);
  std::vector<std::size_t> crossing(stretches, 0);
  pool.run(parts, [&](std::size_t part) {
    // Counted apart: the counts of all parts share a few cache lines.
    std::vector<std::size_t> counts(stretches, 0);
    for (std::size_t i = partStart(part); i < partStart(part + 1); ++i) {
      const Entry entry = entryAt(i);
      if (entry.slot.index >= 0) ++counts[stretchOf(home(entry.hash), stretches)];
    }
    for (std::size_t t = 0; t < stretches; ++t) starts[t * parts + part + 1] = counts[t];
  });
  for (std::size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
  pool.run(parts, [&](std::size_t part) {
    std::vector<std::size_t> at(stretches);
    for (std::size_t t = 0; t < stretches; ++t) at[t] = starts[t * parts + part];
    for (std::size_t i = partStart(part); i < partStart(part + 1); ++i) {
      const Entry entry = entryAt(i);
      if (entry.slot.index >= 0) listed[at[stretchOf(home(entry.hash), stretches)]++] = static_cast<std::uint32_t>(i);
    }
  });
  pool.run(stretches, [&](std::size_t t) {
    const std::size_t end = stretchStart(t + 1, stretches);
    const std::size_t first = starts[t * parts];
    for (std::size_t k = first; k < starts[(t + 1) * parts]; ++k) {
      const Entry entry = entryAt(listed[k]);
      std::size_t slot = home(entry.hash);
      while (slot < end && slots_[slot].index >= 0) ++slot;
      if (slot == end) {
        // Kept at the front of the stretch's list, whose entries before k
        // are placed already.
        listed[first + crossing[t]++] = listed[k];
        continue;
      }
      slots_[slot] = entry.slot;
      if (entry.count != 0) counts_[slot] = entry.count;
    }
  });
  for (std::size_t t = 0; t < stretches; ++t) {
    for (std::size_t k = 0; k < crossing[t]; ++k) place(entryAt(listed[starts[t * parts] + k]));
  }
}

void CNodeIdIndex::rehash(std::size_t size, CWorkerPool* pool) {
  // Both tables first: a failure to get them leaves the index as it was.
  CLargeTable<Slot> slots(size, Slot{}, pool);
  CLargeArray<std::uint32_t> counts(counts_.empty() ? 0 : size, 0);
  std::swap(slots, slots_);
  std::swap(counts, counts_);
  placeAll(
      slots.size(),
      [&](std::size_t j) {
        if (slots[j].index < 0) return Entry{};
        return Entry{slots[j], node_id_key::mix(slots[j].key), counts.empty() ? 0 : counts[j]};
      },
      pool);
}
