#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The label-to-number map of a DL data section: each label of a list stands
// for its 1-based position in that list, a label given twice for its last
// one. The index keeps no text of its own, only hashes and positions into the
// list, which must outlive it and may only grow (new labels are appended to
// it and then added here). Labels compare byte for byte.
class CDlLabelIndex {
public:
  explicit CDlLabelIndex(const std::vector<std::string>& labels);
  CDlLabelIndex(const CDlLabelIndex&) = delete;
  CDlLabelIndex& operator=(const CDlLabelIndex&) = delete;

  // The number of `label`, or 0 when it has none.
  std::int64_t find(std::string_view label) const noexcept;
  // Gives the label at `number` (1-based) in the list that number.
  void add(std::int64_t number);

private:
  // A label of up to eight bytes (no NUL) is its own key, so that finding it
  // touches its slot and nothing else; a longer one is keyed by a hash that
  // no short label can equal, and confirmed against the list.
  struct Slot {
    std::uint64_t key = 0;
    std::int64_t number = 0;  // 0: empty
  };

  static bool isShort(std::string_view label) noexcept;
  static std::uint64_t keyOf(std::string_view label) noexcept;
  static std::size_t home(std::uint64_t key, std::size_t mask) noexcept;
  bool holds(const Slot& slot, std::uint64_t key, std::string_view label) const noexcept;
  std::string_view labelAt(std::int64_t number) const noexcept { return labels_[static_cast<std::size_t>(number - 1)]; }
  void grow();

  const std::vector<std::string>& labels_;
  std::vector<Slot> slots_;  // open addressing, linear probing, a power of two long
  std::size_t used_ = 0;
};
