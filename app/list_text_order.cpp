#include "app/list_text_order.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "base/text.h"

namespace {

// The first position from `from` on where `a` and `b` differ, or `shorter`.
// Lists of a million entries are sorted on every refresh; most entries share
// a long prefix ("agent:n1..."), which this passes over a word at a time.
std::size_t firstDifference(std::string_view a, std::string_view b, std::size_t from, std::size_t shorter) noexcept {
  std::size_t i = from;
  for (; i + 8 <= shorter; i += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) {
      const std::uint64_t differ = x ^ y;
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ);
      return i + static_cast<std::size_t>(bit / 8);
    }
  }
  while (i < shorter && a[i] == b[i]) ++i;
  return i;
}

// -1, 0 or 1 as `a` comes before, ties with or comes after `b`, each byte
// first mapped through `fold`.
template <typename Fold>
int compareBytes(std::string_view a, std::string_view b, Fold fold) noexcept {
  const std::size_t shorter = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < shorter; ++i) {
    const auto x = static_cast<unsigned char>(fold(a[i]));
    const auto y = static_cast<unsigned char>(fold(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool listTextLess(std::string_view a, std::string_view b) noexcept {
  const std::size_t shorter = std::min(a.size(), b.size());
  // Equal bytes are equal folded too: only where the bytes differ does
  // folding decide, and only texts that tie folded compare as bytes.
  for (std::size_t i = firstDifference(a, b, 0, shorter); i < shorter; i = firstDifference(a, b, i + 1, shorter)) {
    const auto x = static_cast<unsigned char>(toLowerAscii(a[i]));
    const auto y = static_cast<unsigned char>(toLowerAscii(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return compareBytes(a, b, [](char c) { return c; }) < 0;
}

std::size_t sortedInsertIndex(const CListTexts& entries, std::string_view text) noexcept {
  const auto at = std::upper_bound(entries.begin(), entries.end(), text, listTextLess);
  return static_cast<std::size_t>(at - entries.begin());
}

void sortForList(CListTexts& texts) {
  std::vector<std::size_t> order(texts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return listTextLess(texts[a], texts[b]); });
  texts = texts.reordered(order);
}
