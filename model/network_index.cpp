/*
 * Hashes node set types and graph keys, and manages the slot tables that map those hashes to
 * positions. Each public key hash is folded text by text and finished by one mix, because the
 * tables pick a slot from the low bits alone. Equal hashes are told apart by the caller's
 * predicate, not here.
 */
#include "model/network_index.h"

#include "base/text.h"
#include "model/node_id_key.h"

namespace {

constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// Each text's length goes in before its bytes, so that no two lists of
// texts give one stream of bytes.
std::uint64_t hashLowered(std::uint64_t hash, std::string_view text) noexcept {
  hash = (hash ^ text.size()) * kFnvPrime;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(toLowerAscii(c))) * kFnvPrime;
  return hash;
}

std::uint64_t hashExact(std::uint64_t hash, std::string_view text) noexcept {
  hash = (hash ^ text.size()) * kFnvPrime;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
  return hash;
}

}  // namespace

std::uint64_t CNetworkIndex::setHash(std::string_view type) noexcept {
  return node_id_key::mix(hashLowered(kFnvBasis, type));
}

std::uint64_t CNetworkIndex::pairHash(std::string_view source, std::string_view target) noexcept {
  return node_id_key::mix(hashLowered(hashLowered(kFnvBasis, source), target));
}

std::uint64_t CNetworkIndex::graphHash(std::string_view source, std::string_view target, std::string_view id) noexcept {
  // The id keeps its letter case while the types lose theirs: ids "g" and "G" are different
  // graphs.
  return node_id_key::mix(hashExact(hashLowered(hashLowered(kFnvBasis, source), target), id));
}

void CNetworkIndex::clear() noexcept {
  sets_.clear();
  pairs_.clear();
  graphs_.clear();
  coveredSets_ = 0;
  coveredGraphs_ = 0;
}

void CNetworkIndex::CPositions::clear() noexcept {
  slots_.clear();
  used_ = 0;
}

void CNetworkIndex::CPositions::grow() {
  // Doubling from 16 keeps the size a power of two, which mask() needs; the ninth entry (9 * 2 >
  // 16) brings 32 slots.
  std::vector<CSlot> old(slots_.empty() ? 16 : slots_.size() * 2);
  old.swap(slots_);
  for (const CSlot& slot : old) {
    // The entries are already distinct, so each needs only a free slot, and used_ stays as it is.
    if (slot.position == kNone) continue;
    std::size_t i = slot.hash & mask();
    while (slots_[i].position != kNone) i = (i + 1) & mask();
    slots_[i] = slot;
  }
}
