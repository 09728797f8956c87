#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/worker_pool.h"

// Has the kernel put memory behind the 4 KiB pages of a large block now, on
// `pool`'s threads, rather than one fault at a time on the thread that first
// fills it. Fresh memory is cleared by the kernel of the thread that faults
// it, and in a virtual machine it may also have to come from the host: for a
// block of a hundred megabytes that is tens of milliseconds on one thread,
// and the rate rises with the threads up to eight and beyond. Memory the
// process used before is already in place and costs next to nothing here.
// The contents stay as they are; a kernel that cannot do it leaves the block
// to be faulted as usual.
void populateLargeArray(void* block, std::size_t bytes, CWorkerPool& pool) noexcept;
// The same on the pool of populateLargeArraysOn(), when one was given;
// otherwise the block is faulted as it is filled.
void populateLargeArray(void* block, std::size_t bytes) noexcept;

// Has the large arrays made from now on populated on `pool`, which must
// outlive every later allocation. For a program's top alone: main() at its
// start, beside keepFreedMemory(), which is the same kind of setting (a
// benchmark may change it between figures). It is a matter of the process's
// memory, as that is: it changes how soon pages are there, never what an
// array holds, and the arrays are made deep in the network, so the code that
// makes them is not given the pool. Without it (the tests) blocks are
// faulted as they are filled.
void populateLargeArraysOn(CWorkerPool& pool) noexcept;

// Has the C library keep the memory the process frees for its next blocks,
// rather than hand large blocks back to the system and fault them in afresh
// the next time: the second Add Graph of a large table, or a save after a
// load, then finds its memory in place. For the start of a program's main(),
// before any thread; the process keeps its peak until it ends.
void keepFreedMemory() noexcept;
// Whether keepFreedMemory() is in force, for code that would otherwise give
// pages back itself.
bool freedMemoryKept() noexcept;

// The step in which a large block is populated, a thread's share at a time.
inline constexpr std::size_t kPopulateStepBytes = std::size_t{2} << 20;
// Blocks from this size on are large arrays.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{4} << 20;

// The allocator of the arrays that grow to tens of megabytes on a large
// table: a node set's nodes, a graph's rows, a node set's index, batches of
// edges. Memory comes from the ordinary heap (and is counted as any other);
// large blocks are populated at once, on the threads. They keep 4 KiB pages:
// a huge page that the host has not served for a while costs it far more to
// clear on first touch (under half a gigabyte a second on one thread, against
// nearly three for small pages), and most large blocks are filled once, soon
// after they are made. What a vector holds in reserve beyond its size is
// populated with the rest.
template <typename T>
struct CLargeArrayAllocator {
  using value_type = T;

  CLargeArrayAllocator() = default;
  template <typename U>
  CLargeArrayAllocator(const CLargeArrayAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    if (isLarge(count)) {
      void* block = ::operator new(count * sizeof(T));
      populateLargeArray(block, count * sizeof(T));
      return static_cast<T*>(block);
    }
    return std::allocator<T>{}.allocate(count);
  }
  void deallocate(T* block, std::size_t count) noexcept {
    if (isLarge(count)) {
      ::operator delete(block);
    } else {
      std::allocator<T>{}.deallocate(block, count);
    }
  }

  friend bool operator==(const CLargeArrayAllocator&, const CLargeArrayAllocator&) noexcept { return true; }

private:
  static bool isLarge(std::size_t count) noexcept { return count * sizeof(T) >= kLargeBlockBytes; }
};

template <typename T>
using CLargeArray = std::vector<T, CLargeArrayAllocator<T>>;

// A buffer of bytes left uninitialised, from the allocator above: for blocks
// that are filled before they are read (a sort's scratch space, the rows a
// graph's setEdges fills together, the command logs' blocks), so that a
// large one is populated on the threads and nothing is cleared twice.
class CLargeBlock {
public:
  CLargeBlock() = default;
  explicit CLargeBlock(std::size_t bytes) : bytes_(bytes), data_(CLargeArrayAllocator<char>{}.allocate(bytes)) {}
  CLargeBlock(CLargeBlock&& other) noexcept
      : bytes_(std::exchange(other.bytes_, 0)), data_(std::exchange(other.data_, nullptr)) {}
  CLargeBlock& operator=(CLargeBlock&& other) noexcept {
    CLargeBlock taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~CLargeBlock() {
    if (data_ != nullptr) CLargeArrayAllocator<char>{}.deallocate(data_, bytes_);
  }

  char* get() const noexcept { return data_; }
  std::size_t size() const noexcept { return bytes_; }
  explicit operator bool() const noexcept { return data_ != nullptr; }
  void swap(CLargeBlock& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(data_, other.data_);
  }

private:
  std::size_t bytes_ = 0;
  char* data_ = nullptr;
};

// An array of a size fixed when it is made, from the allocator above, whose
// elements are all set to one value on the threads of a pool: for a large
// table made afresh, where a vector would set them one after another on the
// caller. T is a plain aggregate, copied as bytes.
template <typename T>
class CLargeTable {
public:
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  CLargeTable() = default;
  // `size` copies of `value`; on the threads of `pool` if any.
  CLargeTable(std::size_t size, const T& value, CWorkerPool* pool) : block_(size * sizeof(T)), size_(size) {
    fill(value, pool);
  }
  CLargeTable(const CLargeTable& other) : block_(other.size_ * sizeof(T)), size_(other.size_) {
    if (size_ > 0) std::memcpy(block_.get(), other.block_.get(), size_ * sizeof(T));
  }
  CLargeTable& operator=(const CLargeTable& other) {
    if (this != &other) {
      CLargeTable copy(other);
      swap(copy);
    }
    return *this;
  }
  CLargeTable(CLargeTable&& other) noexcept : block_(std::move(other.block_)), size_(std::exchange(other.size_, 0)) {}
  CLargeTable& operator=(CLargeTable&& other) noexcept {
    CLargeTable taken(std::move(other));
    swap(taken);
    return *this;
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T& operator[](std::size_t i) noexcept { return data()[i]; }
  const T& operator[](std::size_t i) const noexcept { return data()[i]; }
  void clear() noexcept { CLargeTable().swap(*this); }
  void swap(CLargeTable& other) noexcept {
    block_.swap(other.block_);
    std::swap(size_, other.size_);
  }

private:
  T* data() const noexcept { return reinterpret_cast<T*>(block_.get()); }
  void fill(const T& value, CWorkerPool* pool);

  CLargeBlock block_;
  std::size_t size_ = 0;
};

template <typename T>
void CLargeTable<T>::fill(const T& value, CWorkerPool* pool) {
  const auto fillRange = [&](std::size_t from, std::size_t to) { std::fill(data() + from, data() + to, value); };
  if (pool == nullptr || size_ * sizeof(T) < kLargeBlockBytes) return fillRange(0, size_);
  pool->forRanges(size_, kPopulateStepBytes / sizeof(T), fillRange);
}
