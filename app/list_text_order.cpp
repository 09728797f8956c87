#include "app/list_text_order.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "base/large_array.h"
#include "base/radix_sort.h"
#include "base/text.h"
#include "base/worker_pool.h"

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

namespace {

// The eight bytes of `text` from `at` on, A to Z folded, as one number that
// orders as they do; bytes past the end count as zeros.
std::uint64_t foldedWord(std::string_view text, std::size_t at) noexcept {
  std::uint64_t word = 0;
  if (text.size() >= at + 8) {
    std::memcpy(&word, text.data() + at, 8);
  } else if (text.size() > at) {
    std::memcpy(&word, text.data() + at, text.size() - at);
  }
  // Eight bytes at once: below 0x80, a byte plus 0x3F reaches the top bit
  // from 'A' on, and plus 0x25 past 'Z'; a capital gets its 0x20 bit.
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  const std::uint64_t low = word & (0x7F * kOnes);
  const std::uint64_t fromA = low + (0x80 - 'A') * kOnes;
  const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * kOnes;
  word |= (fromA & ~pastZ & ~word & (0x80 * kOnes)) >> 2;
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

// Ranges of at most this many entries are sorted by comparison; larger ones
// by radix passes, whose setting up would cost more on a few.
constexpr std::size_t kComparedRange = 1024;
// The least a thread is handed of a loop over a range's entries.
constexpr std::size_t kEntriesPerThread = 16384;

// Puts a list's entries in order, most significant bytes first, eight folded
// bytes at a time: a comparison sort of a Nodes list of a million texts that
// share their first bytes ("agent:n...") costs twenty rounds of comparisons,
// each a few cache misses. Every range it sorts holds texts that are equal,
// folded, in their bytes before `depth` (a text that ended counting as
// zeros), in ascending order of index, which is how equal texts keep their
// given order.
class CListSorter {
public:
  CListSorter(const CListTexts& texts, CLargeArray<std::size_t>& order, CWorkerPool& pool)
      : texts_(texts), order_(order), pool_(pool) {}

  void sort(std::size_t begin, std::size_t end, std::size_t depth) {
    const std::size_t count = end - begin;
    if (count < 2) return;
    std::size_t longest = 0;
    depth = sharedBytes(begin, end, depth, longest);
    if (count <= kComparedRange || depth >= longest) return compare(begin, end, depth);

    // The entries' words, in one array where the texts are scattered over
    // the list's bytes, sorted whole by two stable radix sorts that carry
    // each entry's place in the keys' low bits: by the word's low bits
    // first, then by its high ones. A place and as many of the word's bits
    // fit in a key, for a list of fewer than 2^32 entries.
    const unsigned placeBits = static_cast<unsigned>(std::bit_width(count - 1));
    const std::uint64_t placeMask = (std::uint64_t{1} << placeBits) - 1;
    CLargeArray<std::uint64_t> words(count);
    CLargeArray<std::uint64_t> keys(count);
    forEach(count, [&](std::size_t i) {
      words[i] = foldedWord(texts_[order_[begin + i]], depth);
      keys[i] = ((words[i] & placeMask) << placeBits) | i;
    });
    CLargeArray<std::uint64_t> spare(count);
    radixSort(keys, placeBits, placeBits, spare.data(), &pool_);
    CLargeArray<std::size_t> byLowBits(count);
    forEach(count, [&](std::size_t i) {
      byLowBits[i] = keys[i] & placeMask;
      keys[i] = (words[byLowBits[i]] & ~placeMask) | i;
    });
    radixSort(keys, 64 - placeBits, placeBits, spare.data(), &pool_);
    // The range's new order goes to `spare`, the words in that order to `keys`.
    forEach(count, [&](std::size_t i) {
      const std::size_t entry = byLowBits[keys[i] & placeMask];
      spare[i] = order_[begin + entry];
      keys[i] = words[entry];
    });
    std::copy(spare.begin(), spare.end(), order_.begin() + static_cast<std::ptrdiff_t>(begin));

    // Entries whose words tie go on with the next eight bytes.
    for (std::size_t from = 0; from < count;) {
      std::size_t to = from + 1;
      while (to < count && keys[to] == keys[from]) ++to;
      if (to - from > 1) sort(begin + from, begin + to, depth + 8);
      from = to;
    }
  }

private:
  template <typename Step>
  void forEach(std::size_t count, const Step& step) {
    pool_.forRanges(count, kEntriesPerThread, [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) step(i);
    });
  }

  // `depth` moved past the bytes every text of the range has in common;
  // `longest` becomes the length of the longest.
  std::size_t sharedBytes(std::size_t begin, std::size_t end, std::size_t depth, std::size_t& longest) const {
    const std::string_view first = texts_[order_[begin]];
    std::size_t shared = std::max(depth, first.size());
    longest = first.size();
    for (std::size_t i = begin + 1; i < end; ++i) {
      const std::string_view text = texts_[order_[i]];
      longest = std::max(longest, text.size());
      const std::size_t limit = std::min(shared, text.size());
      shared = limit <= depth ? depth : firstDifference(first, text, depth, limit);
    }
    return shared;
  }

  // A comparison sort of the range on the folded word at `depth`, whole
  // texts where words tie.
  void compare(std::size_t begin, std::size_t end, std::size_t depth) {
    struct CEntry {
      std::uint64_t word;
      std::size_t index;
    };
    std::vector<CEntry> entries(end - begin);
    for (std::size_t i = begin; i < end; ++i) entries[i - begin] = {foldedWord(texts_[order_[i]], depth), order_[i]};
    std::sort(entries.begin(), entries.end(), [&](const CEntry& a, const CEntry& b) {
      if (a.word != b.word) return a.word < b.word;
      const std::string_view x = texts_[a.index];
      const std::string_view y = texts_[b.index];
      if (listTextLess(x, y)) return true;
      if (listTextLess(y, x)) return false;
      return a.index < b.index;
    });
    for (std::size_t i = begin; i < end; ++i) order_[i] = entries[i - begin].index;
  }

  const CListTexts& texts_;
  CLargeArray<std::size_t>& order_;
  CWorkerPool& pool_;
};

}  // namespace

CLargeArray<std::size_t> listOrder(const CListTexts& texts, CWorkerPool& pool) {
  CLargeArray<std::size_t> order(texts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  CListSorter(texts, order, pool).sort(0, order.size(), 0);
  return order;
}

void sortForList(CListTexts& texts, CWorkerPool& pool) { texts = texts.reordered(listOrder(texts, pool), pool); }
