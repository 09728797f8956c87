#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/large_array.h"
#include "base/worker_pool.h"

// An array that grows by whole chunks and never moves what it holds. Chunk c
// holds kFirstChunk << c elements, so the chunks after n appends add up to
// what a vector's doubling would reserve; but where a vector copies all it
// holds into fresh memory each time it doubles (a million nodes touch twice
// their size in new pages and move once more on the way), a chunk once
// filled stays where it is, and an element's address is kept for its life.
template <typename T>
class CStableArray {
public:
  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    reference operator*() const noexcept { return *at_; }
    pointer operator->() const noexcept { return at_; }
    const_iterator& operator++() noexcept {
      ++index_;
      if (++at_ == chunkEnd_ && index_ < array_->size_) enterChunk(chunk_ + 1);
      return *this;
    }
    const_iterator operator++(int) noexcept {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept { return a.index_ == b.index_; }

  private:
    friend class CStableArray;
    const_iterator(const CStableArray* array, std::size_t index) : array_(array), index_(index) {
      if (index_ < array_->size_) enterChunk(0);
    }
    void enterChunk(std::size_t chunk) noexcept {
      chunk_ = chunk;
      at_ = array_->chunks_[chunk];
      chunkEnd_ = at_ + chunkSize(chunk);
    }

    const CStableArray* array_ = nullptr;
    std::size_t index_ = 0;
    std::size_t chunk_ = 0;
    const T* at_ = nullptr;
    const T* chunkEnd_ = nullptr;
  };

  CStableArray() = default;
  CStableArray(const CStableArray& other) {
    for (const T& element : other) emplace_back(element);
  }
  CStableArray(CStableArray&& other) noexcept
      : chunks_(std::move(other.chunks_)), size_(std::exchange(other.size_, 0)) {
    other.chunks_.clear();
  }
  CStableArray& operator=(const CStableArray& other) {
    if (this != &other) {
      CStableArray copy(other);
      swap(copy);
    }
    return *this;
  }
  CStableArray& operator=(CStableArray&& other) noexcept {
    CStableArray taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~CStableArray() { clear(); }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const_iterator begin() const noexcept { return const_iterator(this, 0); }
  const_iterator end() const noexcept { return const_iterator(this, size_); }

  T& operator[](std::size_t index) noexcept {
    assert(index < size_);
    const auto [chunk, offset] = locate(index);
    return chunks_[chunk][offset];
  }
  const T& operator[](std::size_t index) const noexcept {
    assert(index < size_);
    const auto [chunk, offset] = locate(index);
    return chunks_[chunk][offset];
  }
  T& back() noexcept { return (*this)[size_ - 1]; }

  // Appends an element made from `args`; on a failure nothing is appended.
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    const auto [chunk, offset] = locate(size_);
    if (chunk == chunks_.size()) {
      chunks_.reserve(chunk + 1);
      chunks_.push_back(CLargeArrayAllocator<T>{}.allocate(chunkSize(chunk)));
    }
    T* element = std::construct_at(chunks_[chunk] + offset, std::forward<Args>(args)...);
    ++size_;
    return *element;
  }
  void push_back(T element) { emplace_back(std::move(element)); }
  // Appends `count` elements made by T(), on the threads of `pool` if any;
  // on a failure to get their memory nothing is appended. For elements then
  // set in place, by several threads at once.
  void appendDefault(std::size_t count, CWorkerPool* pool = nullptr) {
    static_assert(std::is_nothrow_default_constructible_v<T>);
    if (count == 0) return;
    const std::size_t lastChunk = locate(size_ + count - 1).first;
    chunks_.reserve(lastChunk + 1);
    while (chunks_.size() <= lastChunk) {
      chunks_.push_back(CLargeArrayAllocator<T>{}.allocate(chunkSize(chunks_.size())));
    }
    const auto make = [this](std::size_t from, std::size_t to) noexcept {
      for (std::size_t i = from; i < to; ++i) {
        const auto [chunk, offset] = locate(i);
        std::construct_at(chunks_[chunk] + offset);
      }
    };
    constexpr std::size_t kMadeOnAThread = std::size_t{1} << 14;
    if (pool == nullptr || count < 2 * kMadeOnAThread) {
      make(size_, size_ + count);
    } else {
      try {
        pool->forRanges(count, kMadeOnAThread, [&](std::size_t from, std::size_t to) { make(size_ + from, size_ + to); });
      } catch (...) {
        // The pool could not take the work: every element is made here, once.
        make(size_, size_ + count);
      }
    }
    size_ += count;
  }
  // Destroys the elements from `size` on.
  void truncate(std::size_t size) noexcept {
    while (size_ > size) pop_back();
  }
  void pop_back() noexcept {
    assert(size_ > 0);
    std::destroy_at(&back());
    --size_;
  }
  // Destroys every element and gives the chunks back.
  void clear() noexcept {
    while (size_ > 0) pop_back();
    for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
      CLargeArrayAllocator<T>{}.deallocate(chunks_[chunk], chunkSize(chunk));
    }
    chunks_.clear();
  }
  void swap(CStableArray& other) noexcept {
    chunks_.swap(other.chunks_);
    std::swap(size_, other.size_);
  }

private:
  static constexpr std::size_t kFirstChunk = 16;

  static std::size_t chunkSize(std::size_t chunk) noexcept { return kFirstChunk << chunk; }
  // The chunk of `index` and its place there: chunk c starts at
  // kFirstChunk * (2^c - 1).
  static std::pair<std::size_t, std::size_t> locate(std::size_t index) noexcept {
    const auto chunk = static_cast<std::size_t>(std::bit_width(index / kFirstChunk + 1) - 1);
    return {chunk, index - kFirstChunk * ((std::size_t{1} << chunk) - 1)};
  }

  std::vector<T*> chunks_;
  std::size_t size_ = 0;
};
