#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/large_array.h"

// An array that grows like a vector and may start out in memory it does not
// own: a slice of a block that many arrays share. A graph's rows, filled in
// one go, then live side by side in one block instead of costing a heap
// allocation each (a million rows: a million allocations, and 160 MB of
// fresh ordinary pages where the block takes huge ones). An array moves to
// memory of its own when it outgrows its slice; whoever lends the slice
// keeps it alive until every array in it is destroyed or cleared. Copies
// always own their memory.
template <typename T>
class CBorrowingArray {
public:
  CBorrowingArray() = default;
  // Empty, with room for `capacity` elements at `slice`, which stays the
  // lender's.
  static CBorrowingArray borrowing(T* slice, std::size_t capacity) noexcept {
    CBorrowingArray array;
    array.data_ = slice;
    array.capacity_ = static_cast<std::uint32_t>(capacity);
    array.lent_ = true;
    return array;
  }
  // Delegates first, so that a copy failing half way destroys what it made.
  CBorrowingArray(const CBorrowingArray& other) : CBorrowingArray() {
    reserve(other.size());
    for (const T& element : other) emplace_back(element);
  }
  CBorrowingArray(CBorrowingArray&& other) noexcept { swap(other); }
  // Copy-and-swap: the earlier elements stay when a copy fails.
  CBorrowingArray& operator=(CBorrowingArray other) noexcept {
    swap(other);
    return *this;
  }
  ~CBorrowingArray() { clear(); }

  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  // In a lent slice.
  bool borrowed() const noexcept { return lent_ && data_ != nullptr; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  T& operator[](std::size_t index) noexcept {
    assert(index < size_);
    return data_[index];
  }
  const T& operator[](std::size_t index) const noexcept {
    assert(index < size_);
    return data_[index];
  }
  T& back() noexcept {
    assert(size_ > 0);
    return data_[size_ - 1];
  }
  const T& back() const noexcept {
    assert(size_ > 0);
    return data_[size_ - 1];
  }

  // Room for `capacity` elements; memory of its own when it needs more.
  void reserve(std::size_t capacity) {
    if (capacity > capacity_) moveTo(capacity);
  }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) moveTo(grownCapacity());
    T* element = std::construct_at(data_ + size_, std::forward<Args>(args)...);
    ++size_;
    return *element;
  }
  void push_back(T element) { emplace_back(std::move(element)); }
  // Inserts an element made from `args` before `position`; answers where it
  // went.
  template <typename... Args>
  T* emplace(const T* position, Args&&... args) {
    const std::size_t at = static_cast<std::size_t>(position - data_);
    assert(at <= size_);
    T element(std::forward<Args>(args)...);
    if (size_ == capacity_) moveTo(grownCapacity());
    if (at == size_) return &emplace_back(std::move(element));
    std::construct_at(data_ + size_, std::move(data_[size_ - 1]));
    ++size_;
    std::move_backward(data_ + at, data_ + size_ - 2, data_ + size_ - 1);
    data_[at] = std::move(element);
    return data_ + at;
  }
  // Moves the elements out of a lent slice into memory of their own.
  void ownMemory() {
    if (!borrowed()) return;
    if (size_ == 0) {
      clear();
    } else {
      moveTo(size_);
    }
  }
  // Destroys every element and lets go of the memory, the slice included.
  void clear() noexcept {
    std::destroy(data_, data_ + size_);
    if (!lent_ && data_ != nullptr) CLargeArrayAllocator<T>{}.deallocate(data_, capacity_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    lent_ = false;
  }
  void swap(CBorrowingArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    // Bit-fields: no references to them for std::swap.
    const std::uint32_t capacity = capacity_;
    const std::uint32_t lent = lent_;
    capacity_ = other.capacity_;
    lent_ = other.lent_;
    other.capacity_ = capacity;
    other.lent_ = lent;
  }

private:
  std::size_t grownCapacity() const noexcept {
    return capacity_ == 0 ? 1 : std::min<std::size_t>(std::size_t{capacity_} * 2, kMaxCapacity);
  }
  // Moves the elements to memory of its own for `capacity` of them.
  void moveTo(std::size_t capacity) {
    assert(capacity >= size_ && capacity <= kMaxCapacity);
    T* moved = CLargeArrayAllocator<T>{}.allocate(capacity);
    std::uninitialized_move(data_, data_ + size_, moved);
    const std::uint32_t size = size_;
    clear();
    data_ = moved;
    size_ = size;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }

  // Room and lending share a word: a graph's row, this and one pointer, is
  // then 24 bytes, and a graph whose edges leave a million nodes keeps a
  // million rows.
  static constexpr std::size_t kMaxCapacity = (std::size_t{1} << 31) - 1;

  T* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ : 31 = 0;
  std::uint32_t lent_ : 1 = false;  // data_ is a slice of another's block
};

static_assert(sizeof(CBorrowingArray<int>) == 16, "a borrowing array is a pointer and two counts");
