#include "xml/sax_element.h"

#include <utility>

const std::string* CSaxAttributes::find(std::string_view name) const noexcept {
  for (const Entry& entry : *this) {
    if (entry.name == name) return &entry.value;
  }
  return nullptr;
}

void CSaxAttributes::set(std::string_view name, std::string_view value) {
  // Tags usually list their attributes in order: a name after the last one is new.
  if (count_ == 0 || std::string_view(entries_[count_ - 1].name) < name) {
    if (count_ == entries_.size()) entries_.emplace_back();
    entries_[count_].name.assign(name);
    entries_[count_].value.assign(value);
    ++count_;
    return;
  }
  for (std::size_t i = 0; i < count_; ++i) {
    if (entries_[i].name == name) {
      entries_[i].value.assign(value);
      return;
    }
  }
  if (count_ == entries_.size()) entries_.emplace_back();
  entries_[count_].name.assign(name);
  entries_[count_].value.assign(value);
  // A tag has a handful of attributes: an insertion step keeps them ordered.
  for (std::size_t i = count_; i > 0 && entries_[i].name < entries_[i - 1].name; --i) {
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
