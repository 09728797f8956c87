#include "app/list_text_order.h"

#include <algorithm>

#include "model/text.h"

namespace {

// -1, 0 or 1 as `a` comes before, ties with or comes after `b`, each byte
// first mapped through `fold`.
template <typename Fold>
int compareBytes(std::string_view a, std::string_view b, Fold fold) noexcept {
  const std::size_t shorter = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < shorter; ++i) {
    const auto x = static_cast<unsigned char>(fold(a[i]));
    const auto y = static_cast<unsigned char>(fold(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool listTextLess(std::string_view a, std::string_view b) noexcept {
  const int folded = compareBytes(a, b, toLowerAscii);
  if (folded != 0) return folded < 0;
  return compareBytes(a, b, [](char c) { return c; }) < 0;
}

std::size_t sortedInsertIndex(const std::vector<std::string>& entries, std::string_view text) noexcept {
  const auto at = std::upper_bound(entries.begin(), entries.end(), text,
                                   [](std::string_view probe, const std::string& entry) {
                                     return listTextLess(probe, entry);
                                   });
  return static_cast<std::size_t>(at - entries.begin());
}

void sortForList(std::vector<std::string>& texts) {
  std::stable_sort(texts.begin(), texts.end(),
                   [](const std::string& a, const std::string& b) { return listTextLess(a, b); });
}
