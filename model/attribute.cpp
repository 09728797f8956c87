#include "model/attribute.h"

#include <algorithm>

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

std::size_t addProperty(CAttributeList& list, CAttribute property) {
  return insertSorted(
      list, std::move(property), [](const CAttribute& a, const CAttribute& b) { return a.name < b.name; },
      [](const CAttribute& a, const CAttribute& b) { return a.data == b.data; });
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
