#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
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
    assert(capacity <= kMaxCapacity);
    CBorrowingArray array;
    array.data_ = slice;
    array.room_ = static_cast<std::uint32_t>(capacity) | kLent;
    return array;
  }
  // Holding the `size` elements made at `slice` already, and room for no
  // more there; the slice stays the lender's.
  static CBorrowingArray borrowingFilled(T* slice, std::size_t size) noexcept {
    CBorrowingArray array = borrowing(slice, size);
    array.size_ = static_cast<std::uint32_t>(size);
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
  std::size_t capacity() const noexcept { return room_ & kCapacityBits; }
  bool empty() const noexcept { return size_ == 0; }
  // In a lent slice.
  bool borrowed() const noexcept { return (room_ & kLent) != 0 && data_ != nullptr; }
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
    if (capacity > this->capacity()) moveTo(capacity);
  }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity()) moveTo(grownCapacity());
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
    if (size_ == capacity()) moveTo(grownCapacity());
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
    if ((room_ & kLent) == 0 && data_ != nullptr) CLargeArrayAllocator<T>{}.deallocate(data_, capacity());
    data_ = nullptr;
    size_ = 0;
    room_ = 0;
  }
  void swap(CBorrowingArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(room_, other.room_);
  }

private:
  // One past the largest capacity when the array is full at it, which
  // moveTo refuses.
  std::size_t grownCapacity() const noexcept {
    const std::size_t capacity = this->capacity();
    if (capacity == kMaxCapacity) return kMaxCapacity + 1;
    return capacity == 0 ? 1 : std::min(capacity * 2, kMaxCapacity);
  }
  // Out of line, so that the throw leaves moveTo small enough to inline.
  [[noreturn, gnu::cold, gnu::noinline]] static void refuseCapacity() {
    throw std::length_error("a borrowing array holds at most 2^31 - 1 elements");
  }
  // Moves the elements to memory of its own for `capacity` of them.
  void moveTo(std::size_t capacity) {
    assert(capacity >= size_);
    if (capacity > kMaxCapacity) refuseCapacity();
    T* moved = CLargeArrayAllocator<T>{}.allocate(capacity);
    std::uninitialized_move(data_, data_ + size_, moved);
    const std::uint32_t size = size_;
    clear();
    data_ = moved;
    size_ = size;
    room_ = static_cast<std::uint32_t>(capacity);  // at most kMaxCapacity: the lent bit stays clear
  }

  // Room and lending share a word: a graph's row, this and one pointer, is
  // then 24 bytes, and a graph whose edges leave a million nodes keeps a
  // million rows. The low 31 bits of room_ are the capacity; the top one says
  // that data_ is a slice of another's block.
  static constexpr std::uint32_t kLent = std::uint32_t{1} << 31;
  static constexpr std::uint32_t kCapacityBits = kLent - 1;
  static constexpr std::size_t kMaxCapacity = kCapacityBits;

  T* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t room_ = 0;
};

static_assert(sizeof(CBorrowingArray<int>) == 16, "a borrowing array is a pointer and two counts");
