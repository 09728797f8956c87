#include "model/attribute.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "model/attribute_measure.h"

namespace {

// Inserts `item` into the range of its equals under `less`, unless an item
// there has the same value; returns the position of the kept one.
template <typename T, typename Less, typename SameValue>
std::size_t insertSorted(std::vector<T>& list, T item, Less less, SameValue sameValue) {
  const auto [first, last] = std::equal_range(list.begin(), list.end(), item, less);
  for (auto it = first; it != last; ++it) {
    if (sameValue(*it, item)) return static_cast<std::size_t>(it - list.begin());
  }
  const auto position = static_cast<std::size_t>(last - list.begin());
  list.insert(last, std::move(item));
  return position;
}

}  // namespace

// Where each property of a list is, by a hash of its name and value text:
// open addressing over positions, so that a lookup compares the few
// properties whose hashes agree. Of equal properties (which only push_back
// lets in) the first in the list is the one found.
class CAttributeList::CIndex {
public:
  explicit CIndex(const std::vector<CAttribute>& items) {
    grow(items.size() * 2);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::uint64_t hash = hashOf(items[i]);
      if (find(items, items[i], hash) == kNone) insert(hash, i);
    }
  }

  static std::uint64_t hashOf(const CAttribute& property) {
    const std::uint64_t name = std::hash<std::string_view>{}(property.name);
    const std::uint64_t value = std::hash<std::string>{}(property.data.valueText(0));
    return (name * 0x9E3779B97F4A7C15u) ^ value ^ static_cast<std::uint32_t>(property.data.type());
  }

  // The position of the property equal in name and value, or kNone.
  std::size_t find(const std::vector<CAttribute>& items, const CAttribute& property, std::uint64_t hash) const {
    for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
      const Slot& at = slots_[slot];
      if (at.position == kEmpty) return kNone;
      if (at.hash == hash) {
        const CAttribute& candidate = items[at.position];
        if (candidate.name == property.name && candidate.data == property.data) return at.position;
      }
    }
  }

  // A property now at `position`; those from there on moved up by one first.
  void insert(std::uint64_t hash, std::size_t position, bool shifted = false) {
    if (shifted) {
      for (Slot& slot : slots_) {
        if (slot.position != kEmpty && slot.position >= position) ++slot.position;
      }
    }
    if ((count_ + 1) * 2 > slots_.size()) grow(slots_.size() * 2);
    place(hash, position);
    ++count_;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

private:
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t position = kEmpty;
  };

  void grow(std::size_t least) {
    std::size_t size = 64;
    while (size < least) size *= 2;
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
    mask_ = size - 1;
    for (const Slot& slot : old) {
      if (slot.position != kEmpty) place(slot.hash, slot.position);
    }
  }
  void place(std::uint64_t hash, std::size_t position) {
    std::size_t slot = hash & mask_;
    while (slots_[slot].position != kEmpty) slot = (slot + 1) & mask_;
    slots_[slot] = {hash, position};
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

namespace {

// A list this long gets an index: below it, looking through a name's values
// costs less than hashing.
constexpr std::size_t kIndexedFrom = 32;

bool nameLess(const CAttribute& a, const CAttribute& b) { return a.name < b.name; }

}  // namespace

CAttributeList::CAttributeList() noexcept = default;
CAttributeList::CAttributeList(const CAttributeList& other) : items_(other.items_) {}
CAttributeList::CAttributeList(CAttributeList&& other) noexcept = default;
CAttributeList& CAttributeList::operator=(const CAttributeList& other) {
  if (this != &other) {
    items_ = other.items_;
    index_.reset();
  }
  return *this;
}
CAttributeList& CAttributeList::operator=(CAttributeList&& other) noexcept = default;
CAttributeList::~CAttributeList() = default;

void CAttributeList::push_back(CAttribute property) {
  index_.reset();
  items_.push_back(std::move(property));
}

void CAttributeList::clear() noexcept {
  items_.clear();
  index_.reset();
}

void CAttributeList::swap(CAttributeList& other) noexcept {
  items_.swap(other.items_);
  index_.swap(other.index_);
}

std::size_t addProperty(CAttributeList& list, CAttribute property) {
  std::vector<CAttribute>& items = list.items_;
  if (!list.index_ && items.size() >= kIndexedFrom) list.index_ = std::make_unique<CAttributeList::CIndex>(items);
  if (!list.index_) {
    return insertSorted(items, std::move(property), nameLess,
                        [](const CAttribute& a, const CAttribute& b) { return a.data == b.data; });
  }
  const std::uint64_t hash = CAttributeList::CIndex::hashOf(property);
  const std::size_t found = list.index_->find(items, property, hash);
  if (found != CAttributeList::CIndex::kNone) return found;
  const auto at = std::upper_bound(items.begin(), items.end(), property, nameLess);
  const auto position = static_cast<std::size_t>(at - items.begin());
  const bool shifted = position != items.size();
  items.insert(at, std::move(property));
  list.index_->insert(hash, position, shifted);
  return position;
}

std::size_t addProperty(CAttributeList& list, std::string name, CData data) {
  return addProperty(list, CAttribute(std::move(name), std::move(data)));
}

bool measureLess(const CAttributeMeasure& a, const CAttributeMeasure& b) noexcept {
  if (a.name != b.name) return a.name < b.name;
  return std::lexicographical_compare(a.inputs.begin(), a.inputs.end(), b.inputs.begin(), b.inputs.end(),
                                      descriptorLess);
}

std::size_t addMeasure(CMeasureList& list, CAttributeMeasure measure) {
  return insertSorted(list, std::move(measure), measureLess,
                      [](const CAttributeMeasure& a, const CAttributeMeasure& b) { return a.value == b.value; });
}
