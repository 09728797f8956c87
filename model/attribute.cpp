#include "model/attribute.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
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

  // A property appended at `position`, the end of the list.
  void append(std::uint64_t hash, std::size_t position) {
    hashes_.push_back(hash);
    if ((count_ + 1) * 2 > slots_.size()) grow(slots_.size() * 2);
    place(hash, position);
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Properties at the end belong before others; set by the one thread that
  // adds, cleared by whichever reader orders the list.
  std::atomic<bool> unsorted{false};
  // The list was put in order since the positions were taken: the next
  // addition takes them again.
  bool stale = false;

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

// A stable sort by name that takes the list's ascending runs as they stand
// and merges neighbours, so that a list appended in a few runs (one a name,
// as a property given a value per table row) is ordered in linear time.
void sortByNameRuns(std::vector<CAttribute>& items) {
  std::vector<std::size_t> runStarts;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i == 0 || nameLess(items[i], items[i - 1])) runStarts.push_back(i);
  }
  runStarts.push_back(items.size());
  while (runStarts.size() > 2) {
    std::vector<std::size_t> merged;
    std::size_t k = 0;
    for (; k + 2 < runStarts.size(); k += 2) {
      const auto at = [&](std::size_t run) { return items.begin() + static_cast<std::ptrdiff_t>(runStarts[run]); };
      std::inplace_merge(at(k), at(k + 1), at(k + 2), nameLess);
      merged.push_back(runStarts[k]);
    }
    for (; k < runStarts.size(); ++k) merged.push_back(runStarts[k]);
    runStarts.swap(merged);
  }
}

}  // namespace

CAttributeList::CAttributeList() noexcept = default;
CAttributeList::CAttributeList(const CAttributeList& other) : items_(other.sorted()) {}
CAttributeList::CAttributeList(CAttributeList&& other) noexcept = default;
CAttributeList& CAttributeList::operator=(const CAttributeList& other) {
  if (this != &other) {
    items_ = other.sorted();
    index_.reset();
  }
  return *this;
}
CAttributeList& CAttributeList::operator=(CAttributeList&& other) noexcept = default;
CAttributeList::~CAttributeList() = default;

const std::vector<CAttribute>& CAttributeList::sorted() const noexcept {
  if (!index_ || !index_->unsorted.load(std::memory_order_acquire)) return items_;
  // Rare (once after a run of additions), so one lock serves every list.
  static std::mutex sorting;
  const std::lock_guard<std::mutex> lock(sorting);
  if (index_->unsorted.load(std::memory_order_relaxed)) {
    sortByNameRuns(items_);
    index_->stale = true;
    index_->unsorted.store(false, std::memory_order_release);
  }
  return items_;
}

void CAttributeList::push_back(CAttribute property) {
  sorted();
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

// An equal property is found through the index in any order of the list, so
// a new one can go at the end, to be ordered at the next read: the list then
// reads as if each had been inserted after those of its name.
std::size_t addProperty(CAttributeList& list, CAttribute property) {
  std::vector<CAttribute>& items = list.items_;
  if (list.index_ && list.index_->stale) list.index_.reset();
  if (!list.index_ && items.size() >= kIndexedFrom) list.index_ = std::make_unique<CAttributeList::CIndex>(items);
  if (!list.index_) {
    return insertSorted(items, std::move(property), nameLess,
                        [](const CAttribute& a, const CAttribute& b) { return a.data == b.data; });
  }
  const std::uint64_t hash = CAttributeList::CIndex::hashOf(property);
  const std::size_t found = list.index_->find(items, property, hash);
  if (found != CAttributeList::CIndex::kNone) return found;
  if (nameLess(property, items.back())) list.index_->unsorted.store(true, std::memory_order_relaxed);
  items.push_back(std::move(property));
  list.index_->append(hash, items.size() - 1);
  return items.size() - 1;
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

void orderMeasures(CMeasureList& list) {
  if (std::is_sorted(list.begin(), list.end(), measureLess)) {
    if (std::adjacent_find(list.begin(), list.end(), [](const CAttributeMeasure& a, const CAttributeMeasure& b) {
          return !measureLess(a, b);
        }) == list.end()) {
      return;  // in order and no two of a name and inputs: nothing to drop
    }
  } else {
    std::stable_sort(list.begin(), list.end(), measureLess);
  }
  // Within a run of one name and inputs, the first of each value stays.
  std::vector<CAttributeMeasure> kept;
  kept.reserve(list.size());
  std::unordered_set<std::string> values;
  for (std::size_t first = 0; first < list.size();) {
    std::size_t last = first + 1;
    while (last < list.size() && !measureLess(list[first], list[last])) ++last;
    values.clear();
    for (std::size_t i = first; i < last; ++i) {
      const std::string text =
          std::to_string(static_cast<int>(list[i].value.type())) + ':' + list[i].value.valueText(0);
      bool repeated = !values.insert(text).second;
      if (repeated) {
        // Equal texts may still be unequal values; compare those few.
        repeated = false;
        for (std::size_t k = kept.size(); k-- > 0 && !measureLess(kept[k], list[i]);) {
          if (kept[k].value == list[i].value) {
            repeated = true;
            break;
          }
        }
      }
      if (!repeated) kept.push_back(std::move(list[i]));
    }
    first = last;
  }
  list = std::move(kept);
}
