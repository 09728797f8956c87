#include "xml/sax_element.h"

#include <algorithm>
#include <utility>

#include "base/text.h"

namespace {

// Unsigned byte order, a prefix first.
bool nameLess(std::string_view a, std::string_view b) noexcept {
  const std::size_t shorter = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < shorter; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

}  // namespace

const std::string* CSaxAttributes::find(std::string_view name) const noexcept {
  if (unsettled_) {
    // The latest value of the name is the one that counts.
    for (std::size_t i = count_; i > 0; --i) {
      if (sameBytes(entries_[i - 1].name, name)) return &entries_[i - 1].value;
    }
    return nullptr;
  }
  const Entry* at = std::lower_bound(begin(), end(), name,
                                     [](const Entry& entry, std::string_view n) { return nameLess(entry.name, n); });
  return at != end() && sameBytes(at->name, name) ? &at->value : nullptr;
}

void CSaxAttributes::set(std::string_view name, std::string_view value) {
  // Tag after tag brings the same names in the same places, and often the
  // same values (an edge's type and weight, its source row after row): a
  // kept text need not be written again. While this tag's names are the last
  // tag's, slot for slot, each is new and after the one before.
  if (asLastTag_ && count_ < lastCount_ && sameBytes(entries_[count_].name, name)) {
    if (!sameBytes(entries_[count_].value, value)) entries_[count_].value.assign(value);
    ++count_;
    return;
  }
  asLastTag_ = false;
  // Tags usually list their attributes in order: a name after the last one is
  // new. Any other waits for settle().
  if (count_ > 0 && !unsettled_ && !nameLess(entries_[count_ - 1].name, name)) unsettled_ = true;
  if (count_ == entries_.size()) entries_.emplace_back();
  if (!sameBytes(entries_[count_].name, name)) entries_[count_].name.assign(name);
  if (!sameBytes(entries_[count_].value, value)) entries_[count_].value.assign(value);
  ++count_;
}

void CSaxAttributes::settle() noexcept {
  if (!unsettled_) return;
  unsettled_ = false;
  const auto first = entries_.begin();
  const auto last = first + static_cast<std::ptrdiff_t>(count_);
  // Stable, so that of one name the value set last ends last.
  std::stable_sort(first, last, [](const Entry& a, const Entry& b) { return nameLess(a.name, b.name); });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    if (kept > 0 && sameBytes(entries_[kept - 1].name, entries_[i].name)) {
      std::swap(entries_[kept - 1], entries_[i]);  // the later value wins
    } else {
      if (kept != i) std::swap(entries_[kept], entries_[i]);
      ++kept;
    }
  }
  count_ = kept;
}

bool CSaxElement::getAttribute(std::string_view attributeName, std::string& value) const {
  const std::string* found = attributes.find(attributeName);
  if (found == nullptr) return false;
  value = *found;
  return true;
}

std::string CSaxElement::printTag() const {
  std::string tag = "<" + name;
  for (const CSaxAttributes::Entry& entry : attributes) {
    tag += ' ';
    tag += entry.name;
    tag += "=\"";
    tag += entry.value;
    tag += '"';
  }
  tag += '>';
  return tag;
}
