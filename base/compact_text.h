#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/short_copy.h"

// A text in sixteen bytes, half a std::string: up to fifteen bytes inside,
// longer texts in a heap block of their own. A node set keeps one per node,
// and on a large table nearly every id is short, so a million nodes take
// 16 MB less and touch that much less fresh memory as they are made.
class CCompactText {
public:
  CCompactText() noexcept = default;
  explicit CCompactText(std::string_view text) { write(text); }
  CCompactText(const CCompactText& other) : CCompactText(other.view()) {}
  CCompactText(CCompactText&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = Bytes{}; }
  CCompactText& operator=(const CCompactText& other) {
    assign(other.view());
    return *this;
  }
  CCompactText& operator=(CCompactText&& other) noexcept {
    if (this != &other) {
      release();
      bytes_ = other.bytes_;
      other.bytes_ = Bytes{};
    }
    return *this;
  }
  ~CCompactText() { release(); }

  // `text` may be a view of this text itself.
  void assign(std::string_view text) {
    char* const before = tag() == kOnHeap ? heapBlock() : nullptr;
    write(text);
    delete[] before;
  }

  std::string_view view() const noexcept {
    const unsigned char size = tag();
    if (size != kOnHeap) return {bytes_.data, size};
    return {heapBlock(), heapSize()};
  }
  operator std::string_view() const noexcept { return view(); }
  std::size_t size() const noexcept { return view().size(); }
  bool empty() const noexcept { return tag() == 0; }

  friend bool operator==(const CCompactText& a, std::string_view b) noexcept { return a.view() == b; }

private:
  static constexpr std::size_t kInlineSize = 15;
  static constexpr std::size_t kTag = 15;         // the size of an inline text, or kOnHeap
  static constexpr unsigned char kOnHeap = 0xFF;  // then: the block's address, then seven bytes of size
  static constexpr std::size_t kSizeAt = 8;
  static constexpr std::size_t kSizeBytes = kTag - kSizeAt;
  static_assert(sizeof(char*) <= kSizeAt);

  struct Bytes {
    alignas(8) char data[16];
  };

  // Puts `text` in place of whatever the bytes held. They go straight to
  // their place: put together elsewhere and copied in as one, they would
  // stall the load that copies them (a node set makes a million in a row).
  void write(std::string_view text) {
    if (text.size() <= kInlineSize) {
      copyShortText(bytes_.data, text);  // reads `text` before it writes over it
      bytes_.data[kTag] = static_cast<char>(text.size());
      return;
    }
    char* block = new char[text.size()];  // may fail: nothing has changed yet
    std::memcpy(block, text.data(), text.size());
    std::memcpy(bytes_.data, &block, sizeof block);
    const std::uint64_t size = text.size();
    for (std::size_t i = 0; i < kSizeBytes; ++i) bytes_.data[kSizeAt + i] = static_cast<char>(size >> (8 * i));
    bytes_.data[kTag] = static_cast<char>(kOnHeap);
  }
  char* heapBlock() const noexcept {
    char* block;
    std::memcpy(&block, bytes_.data, sizeof block);
    return block;
  }
  std::size_t heapSize() const noexcept {
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < kSizeBytes; ++i) {
      size |= std::uint64_t{static_cast<unsigned char>(bytes_.data[kSizeAt + i])} << (8 * i);
    }
    return static_cast<std::size_t>(size);
  }
  unsigned char tag() const noexcept { return static_cast<unsigned char>(bytes_.data[kTag]); }
  void release() noexcept {
    if (tag() == kOnHeap) delete[] heapBlock();
  }

  Bytes bytes_{};
};

static_assert(sizeof(CCompactText) == 16);
