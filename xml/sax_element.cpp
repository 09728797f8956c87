#include "xml/sax_element.h"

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
  for (const Entry& entry : *this) {
    if (sameBytes(entry.name, name)) return &entry.value;
  }
  return nullptr;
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
  // Tags usually list their attributes in order: a name after the last one is new.
  if (count_ == 0 || nameLess(entries_[count_ - 1].name, name)) {
    if (count_ == entries_.size()) entries_.emplace_back();
    if (!sameBytes(entries_[count_].name, name)) entries_[count_].name.assign(name);
    if (!sameBytes(entries_[count_].value, value)) entries_[count_].value.assign(value);
    ++count_;
    return;
  }
  for (std::size_t i = 0; i < count_; ++i) {
    if (sameBytes(entries_[i].name, name)) {
      entries_[i].value.assign(value);
      return;
    }
  }
  if (count_ == entries_.size()) entries_.emplace_back();
  entries_[count_].name.assign(name);
  entries_[count_].value.assign(value);
  // A tag has a handful of attributes: an insertion step keeps them ordered.
  for (std::size_t i = count_; i > 0 && nameLess(entries_[i].name, entries_[i - 1].name); --i) {
    std::swap(entries_[i], entries_[i - 1]);
  }
  ++count_;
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
