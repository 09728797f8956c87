#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/large_array.h"
#include "base/short_copy.h"
#include "base/worker_pool.h"

// The texts of a list, one after another in one buffer. A network's Nodes
// list runs to millions of entries, refilled after every command: kept as
// strings, a million of them cost 32 MB of fresh memory (and a heap block
// each when longer than fifteen bytes), and building them took a fifth of an
// Add Graph that creates a million nodes.
//
//   CListTexts texts;
//   texts.append("agent:");  // a text may be built from pieces
//   texts.append(id);
//   texts.endText();
//   texts.push_back("event:e1");
class CListTexts {
public:
  class const_iterator;

  CListTexts() = default;
  CListTexts(std::initializer_list<std::string_view> texts);
  explicit CListTexts(const std::vector<std::string>& texts);
  CListTexts(const CListTexts& other);
  CListTexts& operator=(const CListTexts& other);
  CListTexts(CListTexts&&) noexcept = default;
  CListTexts& operator=(CListTexts&&) noexcept = default;

  // Room for `count` texts of `bytes` in all, so that filling moves nothing.
  void reserve(std::size_t count, std::size_t bytes);
  // Adds `piece` to the end of the text being written.
  void append(std::string_view piece) {
    if (piece.size() > bytes_.size() - used_) makeRoom(piece.size());
    copyShortText(bytes_.get() + used_, piece);
    used_ += piece.size();
  }
  // Ends the text being written: it becomes the last entry.
  void endText() { ends_.push_back(used_); }
  void push_back(std::string_view text) {
    append(text);
    endText();
  }
  // Appends `count` texts on the threads of `pool`: text i is
  // bytesOf(i) bytes long, and write(i, at) writes them at `at`. For the
  // lists of millions of entries made anew after a command.
  template <typename BytesOf, typename Write>
  void appendMany(std::size_t count, const BytesOf& bytesOf, const Write& write, CWorkerPool& pool);
  // Puts `text` at `index`, moving the entries from there on one place on.
  void insert(std::size_t index, std::string_view text);
  void clear() noexcept;

  std::size_t size() const noexcept { return ends_.size(); }
  bool empty() const noexcept { return ends_.empty(); }
  std::string_view operator[](std::size_t index) const noexcept {
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return {bytes_.get() + begin, ends_[index] - begin};
  }
  const_iterator begin() const noexcept;
  const_iterator end() const noexcept;

  // The same texts in the order of `order`, which holds each index once.
  CListTexts reordered(const CLargeArray<std::size_t>& order, CWorkerPool& pool = CWorkerPool::callerOnly()) const;
  std::vector<std::string> strings() const;

  friend bool operator==(const CListTexts& a, const CListTexts& b) noexcept {
    return a.ends_ == b.ends_ && a.usedBytes() == b.usedBytes();
  }

private:
  std::string_view usedBytes() const noexcept { return {bytes_.get(), used_}; }
  // Room for `more` bytes after the used ones, at least doubling.
  void makeRoom(std::size_t more);

  // The texts one after another, used_ bytes of them; a buffer of its own
  // rather than a std::string, so that the Nodes list's millions of pieces
  // are copied in line.
  CLargeBlock bytes_;
  std::size_t used_ = 0;
  CLargeArray<std::size_t> ends_;  // where each text ends in bytes_; a text starts where the one before ends
};

template <typename BytesOf, typename Write>
void CListTexts::appendMany(std::size_t count, const BytesOf& bytesOf, const Write& write, CWorkerPool& pool) {
  constexpr std::size_t kTextsAtATime = std::size_t{1} << 14;
  const std::size_t first = ends_.size();
  ends_.resize(first + count);
  // Each range's texts measured, then placed after the ranges before it.
  const std::size_t ranges = (count + kTextsAtATime - 1) / kTextsAtATime;
  std::vector<std::size_t> rangeBytes(ranges + 1, 0);
  pool.run(ranges, [&](std::size_t r) {
    std::size_t bytes = 0;
    for (std::size_t i = r * kTextsAtATime; i < std::min(count, (r + 1) * kTextsAtATime); ++i) {
      bytes += bytesOf(i);
      ends_[first + i] = bytes;
    }
    rangeBytes[r + 1] = bytes;
  });
  rangeBytes[0] = used_;
  for (std::size_t r = 1; r <= ranges; ++r) rangeBytes[r] += rangeBytes[r - 1];
  if (rangeBytes[ranges] > bytes_.size()) {
    try {
      makeRoom(rangeBytes[ranges] - used_);
    } catch (...) {
      ends_.resize(first);
      throw;
    }
  }
  pool.run(ranges, [&](std::size_t r) {
    std::size_t at = rangeBytes[r];
    for (std::size_t i = r * kTextsAtATime; i < std::min(count, (r + 1) * kTextsAtATime); ++i) {
      write(i, bytes_.get() + at);
      at = ends_[first + i] += rangeBytes[r];
    }
  });
  used_ = rangeBytes[ranges];
}

class CListTexts::const_iterator {
public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = std::string_view;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = std::string_view;

  const_iterator() = default;
  const_iterator(const CListTexts* texts, std::size_t index) noexcept : texts_(texts), index_(index) {}

  std::string_view operator*() const noexcept { return (*texts_)[index_]; }
  std::string_view operator[](difference_type offset) const noexcept { return *(*this + offset); }
  const_iterator& operator++() noexcept {
    ++index_;
    return *this;
  }
  const_iterator operator++(int) noexcept { return {texts_, index_++}; }
  const_iterator& operator--() noexcept {
    --index_;
    return *this;
  }
  const_iterator operator--(int) noexcept { return {texts_, index_--}; }
  const_iterator& operator+=(difference_type offset) noexcept {
    index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + offset);
    return *this;
  }
  const_iterator& operator-=(difference_type offset) noexcept { return *this += -offset; }
  friend const_iterator operator+(const_iterator at, difference_type offset) noexcept { return at += offset; }
  friend const_iterator operator+(difference_type offset, const_iterator at) noexcept { return at += offset; }
  friend const_iterator operator-(const_iterator at, difference_type offset) noexcept { return at -= offset; }
  friend difference_type operator-(const const_iterator& a, const const_iterator& b) noexcept {
    return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
  }
  friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept { return a.index_ == b.index_; }
  friend auto operator<=>(const const_iterator& a, const const_iterator& b) noexcept { return a.index_ <=> b.index_; }

private:
  const CListTexts* texts_ = nullptr;
  std::size_t index_ = 0;
};

inline CListTexts::const_iterator CListTexts::begin() const noexcept { return {this, 0}; }
inline CListTexts::const_iterator CListTexts::end() const noexcept { return {this, size()}; }
