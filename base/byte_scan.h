#pragma once

// Looking for bytes eight at a time. Tokens and values in tables and tags are
// a few bytes long, and a byte loop pays a mispredicted branch at the end of
// nearly every one; a word's test has no branch per byte.

#include <bit>
#include <cstdint>
#include <cstring>

// The bytes of `word` equal to `byte` get their top bit set, the lowest of
// them exactly (a false mark can only follow a true one).
inline std::uint64_t bytesEqual(std::uint64_t word, char byte) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(byte));
  return (x - kOnes) & ~x & (kOnes << 7);
}

// The first byte from `from` on, before `end`, that `isWanted`, or `end`.
// Eight bytes at a time while eight remain, where `wanted` marks a word's
// wanted bytes as bytesEqual does; byte by byte for the rest, and on machines
// that do not store the first byte lowest. Inlined, so that both tests are.
template <typename WordTest, typename ByteTest>
[[gnu::always_inline]] inline const char* findFirst(const char* from, const char* end, WordTest wanted,
                                                    ByteTest isWanted) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - from >= 8; from += 8) {
      std::uint64_t word;
      std::memcpy(&word, from, sizeof word);
      if (const std::uint64_t marks = wanted(word)) return from + std::countr_zero(marks) / 8;
    }
  }
  while (from < end && !isWanted(*from)) ++from;
  return from;
}
