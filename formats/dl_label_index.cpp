#include "formats/dl_label_index.h"

#include <cassert>
#include <functional>

namespace {

constexpr std::size_t kFirstSize = 64;

}  // namespace

CDlLabelIndex::CDlLabelIndex(const std::vector<std::string>& labels) : labels_(labels) {
  std::size_t size = kFirstSize;
  while (size < 2 * labels.size()) size *= 2;
  slots_.resize(size);
  for (std::size_t p = 0; p < labels.size(); ++p) add(static_cast<std::int64_t>(p) + 1);
}

std::uint64_t CDlLabelIndex::hashOf(std::string_view label) noexcept { return std::hash<std::string_view>{}(label); }

std::int64_t CDlLabelIndex::find(std::string_view label) const noexcept {
  const std::uint64_t hash = hashOf(label);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.number == 0) return 0;
    if (slot.hash == hash && labelAt(slot.number) == label) return slot.number;
  }
}

void CDlLabelIndex::add(std::int64_t number) {
  assert(number >= 1 && static_cast<std::size_t>(number) <= labels_.size());
  if (2 * (used_ + 1) > slots_.size()) grow();
  const std::string_view label = labelAt(number);
  const std::uint64_t hash = hashOf(label);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.number == 0) {
      slot = Slot{hash, number};
      ++used_;
      return;
    }
    if (slot.hash == hash && labelAt(slot.number) == label) {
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
    std::size_t at = slot.hash & mask;
    while (slots_[at].number != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}
