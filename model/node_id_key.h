#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

// An id as a node set's index sees it, worked out once for every look-up of
// the same id (prefetch, then find). Inline: every look-up starts here, and a
// call per look-up would cost as much as the rest of it.
//
// Short ids (up to eight bytes, no NUL) are their own key, NUL-padded: two
// such ids share a key only when they are equal, and only the empty id has a
// zero low byte. Every other id gets a hash with a zero low byte and the top
// bit set, which no short id can equal.
struct CNodeIdKey {
  std::uint64_t key;
  std::uint64_t hash;  // spreads keys over the index

  static constexpr std::uint64_t kHashMark = std::uint64_t{1} << 63;

  // Whether `key` is a hash of a longer id, so that equal keys do not yet
  // mean equal ids.
  bool isHashed() const noexcept { return (key & kHashMark) != 0 && (key & 0xFF) == 0; }
};

namespace node_id_key {

// Up to eight bytes as one little-endian word: two overlapping four-byte
// loads, or three single bytes below four.
inline std::uint64_t packShort(const char* bytes, std::size_t size) noexcept {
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
inline bool hasZeroByte(std::uint64_t word, std::size_t size) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  if (size < 8) word |= ~std::uint64_t{0} << (8 * size);
  return ((word - kOnes) & ~word & (kOnes << 7)) != 0;
}

// The key of an id that is not its own key.
std::uint64_t hashedKey(std::string_view id) noexcept;
// The key of a short id on a big-endian machine.
std::uint64_t shortKeyBigEndian(std::string_view id) noexcept;

inline std::uint64_t mix(std::uint64_t key) noexcept {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  key ^= key >> 33;
  key *= 0xc4ceb9fe1a85ec53ULL;
  return key ^ (key >> 33);
}

inline std::uint64_t keyOf(std::string_view id) noexcept {
  if (id.size() <= 8) {
    if constexpr (std::endian::native == std::endian::little) {
      const std::uint64_t word = packShort(id.data(), id.size());
      if (!hasZeroByte(word, id.size())) return word;
    } else if (id.find('\0') == std::string_view::npos) {
      return shortKeyBigEndian(id);
    }
  }
  return hashedKey(id);
}

}  // namespace node_id_key

inline CNodeIdKey nodeIdKey(std::string_view id) noexcept {
  const std::uint64_t key = node_id_key::keyOf(id);
  return {key, node_id_key::mix(key)};
}
