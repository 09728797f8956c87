#include "model/node_id_index.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

namespace {

// Short ids (up to eight bytes, no NUL) are their own key, NUL-padded: two
// such ids share a key only when they are equal, and only the empty id has a
// zero low byte. Every other id gets a hash with a zero low byte and the top
// bit set, which no short id can equal.
__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kLongMark = std::uint64_t{1} << 63;

bool isShort(std::string_view id) noexcept { return id.size() <= 8 && id.find('\0') == std::string_view::npos; }

// Up to eight bytes as one little-endian word: two overlapping four-byte
// loads, or three single bytes below four.
std::uint64_t packShort(const char* bytes, std::size_t size) noexcept {
  if (size >= 4) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, bytes, 4);
    std::memcpy(&tail, bytes + size - 4, 4);
    return std::uint64_t{head} | std::uint64_t{tail} << (8 * (size - 4));
  }
  if (size == 0) return 0;
  const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i); };
  return byte(0) | byte(size / 2) | byte(size - 1);
}

// Whether any of the `size` low bytes of `word` is zero.
bool hasZeroByte(std::uint64_t word, std::size_t size) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  if (size < 8) word |= ~std::uint64_t{0} << (8 * size);
  return ((word - kOnes) & ~word & (kOnes << 7)) != 0;
}

// Every look-up starts here, so a short id costs a few loads and no loop.
std::uint64_t keyOf(std::string_view id) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    if (id.size() <= 8) {
      const std::uint64_t word = packShort(id.data(), id.size());
      if (!hasZeroByte(word, id.size())) return word;
    }
  } else if (isShort(id)) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < id.size(); ++i) word |= std::uint64_t{static_cast<unsigned char>(id[i])} << (8 * i);
    return word;
  }
  return (std::hash<std::string_view>{}(id) | kLongMark) & ~std::uint64_t{0xFF};
}

std::uint64_t mix(std::uint64_t key) noexcept {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  key ^= key >> 33;
  key *= 0xc4ceb9fe1a85ec53ULL;
  return key ^ (key >> 33);
}

}  // namespace

CNodeIdKey nodeIdKey(std::string_view id) noexcept {
  const std::uint64_t key = keyOf(id);
  return {key, mix(key)};
}

std::size_t CNodeIdIndex::home(std::uint64_t hash) const noexcept {
  // Maps the hash onto any table size, not only powers of two.
  return static_cast<std::size_t>((static_cast<Wide>(hash) * slots_.size()) >> 64);
}

std::size_t CNodeIdIndex::slotOf(std::string_view id, const CNodeIdKey& key) const noexcept {
  const bool confirm = (key.key & kLongMark) != 0 && (key.key & 0xFF) == 0 && !isShort(id);
  for (std::size_t i = home(key.hash);; i = next(i)) {
    const Slot& slot = slots_[i];
    if (slot.index < 0) return i;
    if (slot.key == key.key && (!confirm || idAt_(slot.index) == id)) return i;
  }
}

std::int32_t CNodeIdIndex::find(std::string_view id, const CNodeIdKey& key) const noexcept {
  if (used_ == 0) return -1;
  return slots_[slotOf(id, key)].index;
}

void CNodeIdIndex::prefetch(const CNodeIdKey& key) const noexcept {
  if (!slots_.empty()) __builtin_prefetch(&slots_[home(key.hash)]);
}

bool CNodeIdIndex::full() const noexcept {
  // At most 70 % full, so that probe runs stay within a cache line or two.
  return (used_ + 1) * 10 > slots_.size() * 7;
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
    const std::size_t start = home(mix(slots_[i].key));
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
  CLargeArray<Slot> oldSlots = std::move(slots_);
  CLargeArray<std::uint32_t> oldCounts = std::move(counts_);
  slots_.assign(oldSlots.empty() ? 16 : oldSlots.size() * 2, Slot{});
  if (!oldCounts.empty()) counts_.assign(slots_.size(), 0);
  for (std::size_t j = 0; j < oldSlots.size(); ++j) {
    if (oldSlots[j].index < 0) continue;
    std::size_t i = home(mix(oldSlots[j].key));
    while (slots_[i].index >= 0) i = next(i);
    slots_[i] = oldSlots[j];
    if (!oldCounts.empty() && oldCounts[j] != 0) counts_[i] = oldCounts[j];
  }
}
