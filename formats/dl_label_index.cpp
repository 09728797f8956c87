/*
 * Hash table from label bytes to 1-based positions. The constructor adds the list's labels in
 * order; add and find both take a key from keyOf, a first slot from home, and step forward until a
 * slot holds the label or is empty. Entries are never removed and at least half the slots stay
 * empty, so an empty slot proves absence and ends the walk.
 */
#include "formats/dl_label_index.h"

#include <cassert>
#include <cstring>
#include <functional>

namespace {

constexpr std::size_t kFirstSize = 64;
// Long labels' keys have the top bit set and a zero low byte; a short
// label's low byte is its first byte, zero only for the empty label (key 0).
constexpr std::uint64_t kLongMark = std::uint64_t{1} << 63;

}  // namespace

CDlLabelIndex::CDlLabelIndex(const std::vector<std::string>& labels) : labels_(labels) {
  // 100 labels give 256 slots, as 64 and 128 are below 200, so this fill never has to grow.
  std::size_t size = kFirstSize;
  while (size < 2 * labels.size()) size *= 2;
  slots_.resize(size);
  for (std::size_t p = 0; p < labels.size(); ++p) add(static_cast<std::int64_t>(p) + 1);
}

bool CDlLabelIndex::isShort(std::string_view label) noexcept {
  return label.size() <= 8 && std::memchr(label.data(), 0, label.size()) == nullptr;
}

std::uint64_t CDlLabelIndex::keyOf(std::string_view label) noexcept {
  if (isShort(label)) {
    std::uint64_t word = 0;
    // The zero padding is unambiguous because a short label holds no NUL: "abc" followed by a NUL
    // is hashed instead.
    std::memcpy(&word, label.data(), label.size());
    return word;
  }
  return (std::hash<std::string_view>{}(label) | kLongMark) & ~std::uint64_t{0xFF};
}

std::size_t CDlLabelIndex::home(std::uint64_t key, std::size_t mask) noexcept {
  // Short keys are raw label bytes; unmixed, the mask would see just a few of them and similar
  // labels would cluster.
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  key ^= key >> 33;
  key *= 0xc4ceb9fe1a85ec53ULL;
  key ^= key >> 33;
  return static_cast<std::size_t>(key) & mask;
}

bool CDlLabelIndex::holds(const Slot& slot, std::uint64_t key, std::string_view label) const noexcept {
  if (slot.key != key) return false;
  // Equal short keys already prove equal labels, but two long labels can share a hash, so their
  // text decides.
  const bool isLong = (key & kLongMark) != 0 && (key & 0xFF) == 0 && !isShort(label);
  return !isLong || labelAt(slot.number) == label;
}

std::int64_t CDlLabelIndex::find(std::string_view label) const noexcept {
  const std::uint64_t key = keyOf(label);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = home(key, mask);; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.number == 0) return 0;
    if (holds(slot, key, label)) return slot.number;
  }
}

void CDlLabelIndex::add(std::int64_t number) {
  assert(number >= 1 && static_cast<std::size_t>(number) <= labels_.size());
  // Must precede the probe, since growing moves the slots. With 64 slots, the 33rd label doubles
  // them to 128.
  if (2 * (used_ + 1) > slots_.size()) grow();
  const std::string_view label = labelAt(number);
  const std::uint64_t key = keyOf(label);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = home(key, mask);; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.number == 0) {
      slot = Slot{key, number};
      ++used_;
      return;
    }
    if (holds(slot, key, label)) {
      slot.number = number;  // the later position wins
      return;
    }
  }
}

void CDlLabelIndex::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.number == 0) continue;
    // Stored labels are distinct, so the first empty slot will do, and the stored key spares
    // rereading the list.
    std::size_t at = home(slot.key, mask);
    while (slots_[at].number != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}
