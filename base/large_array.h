#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Tells the kernel that `bytes` from `block` are one large array, to be backed
// by huge pages where it can. A fresh block of ordinary 4 KiB pages costs a
// page fault per page when it is first filled; one 2 MiB page covers 512 of
// them. Blocks below a few megabytes are left as they are.
void adviseLargeArray(void* block, std::size_t bytes) noexcept;
// Has the kernel put memory behind the whole huge pages of a large block now,
// on a few threads at once, rather than one fault at a time as the block is
// first filled. Fresh memory is cleared by the kernel of the thread that
// faults it, and in a virtual machine it may also have to come from the
// host: for a block of a hundred megabytes that is a tenth of a second on one
// thread. The contents stay as they are; a kernel that cannot do it leaves
// the block to be faulted as usual.
void populateLargeArray(void* block, std::size_t bytes) noexcept;

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Blocks from this size on are large arrays.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{4} << 20;

// The allocator of the arrays that grow to tens of megabytes on a large
// table: a node set's nodes, a graph's rows, a node set's index, batches of
// edges. Memory comes from the ordinary heap (and is counted as any other);
// large blocks get the advice above, and start on a huge page, so that all
// of a block can be backed by huge pages, not only the whole ones that
// happen to lie inside it, and are populated at once. On a table of a million
// new nodes the page faults this saves are a quarter of Add Graph's time.
// Nearly every large block is filled soon after it is made; what a vector
// holds in reserve beyond its size is populated with the rest.
template <typename T>
struct CLargeArrayAllocator {
  using value_type = T;

  CLargeArrayAllocator() = default;
  template <typename U>
  CLargeArrayAllocator(const CLargeArrayAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    if (isLarge(count)) {
      void* block = ::operator new(count * sizeof(T), std::align_val_t{kHugePageBytes});
      adviseLargeArray(block, count * sizeof(T));
      populateLargeArray(block, count * sizeof(T));
      return static_cast<T*>(block);
    }
    return std::allocator<T>{}.allocate(count);
  }
  void deallocate(T* block, std::size_t count) noexcept {
    if (isLarge(count)) {
      ::operator delete(block, std::align_val_t{kHugePageBytes});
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
// large one costs a huge-page fault per 2 MiB and nothing is cleared twice.
class CLargeBlock {
public:
  CLargeBlock() = default;
  explicit CLargeBlock(std::size_t bytes) : bytes_(bytes), data_(CLargeArrayAllocator<char>{}.allocate(bytes)) {}
  CLargeBlock(CLargeBlock&& other) noexcept : bytes_(std::exchange(other.bytes_, 0)), data_(std::exchange(other.data_, nullptr)) {}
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
