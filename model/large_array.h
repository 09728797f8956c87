#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Tells the kernel that `bytes` from `block` are one large array, to be backed
// by huge pages where it can. A fresh block of ordinary 4 KiB pages costs a
// page fault per page when it is first filled; one 2 MiB page covers 512 of
// them. Blocks below a few megabytes are left as they are.
void adviseLargeArray(void* block, std::size_t bytes) noexcept;

// The allocator of the arrays that grow to tens of megabytes on a large
// table: a node set's nodes, a graph's rows, a node set's index, batches of
// edges. Memory comes from the ordinary heap (and is counted as any other);
// large blocks get the advice above. On a table of a million new nodes the
// page faults it saves are a quarter of Add Graph's time.
template <typename T>
struct CLargeArrayAllocator {
  using value_type = T;

  CLargeArrayAllocator() = default;
  template <typename U>
  CLargeArrayAllocator(const CLargeArrayAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    T* block = std::allocator<T>{}.allocate(count);
    adviseLargeArray(block, count * sizeof(T));
    return block;
  }
  void deallocate(T* block, std::size_t count) noexcept { std::allocator<T>{}.deallocate(block, count); }

  friend bool operator==(const CLargeArrayAllocator&, const CLargeArrayAllocator&) noexcept { return true; }
};

template <typename T>
using CLargeArray = std::vector<T, CLargeArrayAllocator<T>>;
