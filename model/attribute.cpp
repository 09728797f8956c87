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
    hashes_.reserve(items.size());
    for (const CAttribute& item : items) hashes_.push_back(hashOf(item));
    grow(items.size() * 2);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (find(items, items[i], hashes_[i]) == kNone) place(hashes_[i], i);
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
      if (at.position == kNone) return kNone;
      if (at.hash == hash) {
        const CAttribute& candidate = items[at.position];
        if (candidate.name == property.name && candidate.data == property.data) return at.position;
      }
    }
  }

  // A property inserted at `position`. The ones after it moved up by one:
  // their slots follow, from the last down, at the cost the list paid to
  // move them.
  void insert(std::uint64_t hash, std::size_t position) {
    hashes_.insert(hashes_.begin() + static_cast<std::ptrdiff_t>(position), hash);
    for (std::size_t moved = hashes_.size() - 1; moved > position; --moved) {
      for (std::size_t slot = hashes_[moved] & mask_; slots_[slot].position != kNone; slot = (slot + 1) & mask_) {
        if (slots_[slot].position == moved - 1) {
          slots_[slot].position = moved;
          break;
        }
      }
    }
    if ((count_ + 1) * 2 > slots_.size()) grow(slots_.size() * 2);
    place(hash, position);
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t position = kNone;
  };

  void grow(std::size_t least) {
    std::size_t size = 64;
    while (size < least) size *= 2;
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
    mask_ = size - 1;
    count_ = 0;
    for (const Slot& slot : old) {
      if (slot.position != kNone) place(slot.hash, slot.position);
    }
  }
  void place(std::uint64_t hash, std::size_t position) {
    std::size_t slot = hash & mask_;
    while (slots_[slot].position != kNone) slot = (slot + 1) & mask_;
    slots_[slot] = {hash, position};
    ++count_;
  }

  std::vector<Slot> slots_;
  std::vector<std::uint64_t> hashes_;  // of every property, by position
  std::size_t mask_ = 0;
  std::size_t count_ = 0;  // slots in use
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
  items.insert(at, std::move(property));
  list.index_->insert(hash, position);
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
