#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The attributes of one start tag: name to value, ordered by the names'
// bytes (unsigned), each name once. A flat list that keeps its storage when
// cleared, so that a parser refilling one element tag after tag allocates
// nothing once the texts have grown to size.
class CSaxAttributes {
public:
  struct Entry {
    std::string name;
    std::string value;
  };

  const Entry* begin() const noexcept { return entries_.data(); }
  const Entry* end() const noexcept { return entries_.data() + count_; }
  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }

  // The value stored under exactly `name`, or null.
  const std::string* find(std::string_view name) const noexcept;
  // Stores `value` under `name`; a later value of a name replaces the earlier.
  // A name out of order waits, with every name after it, for settle(), which
  // the tag's reader calls once the tag is read: the list is in order, and
  // each name in it once, only after that.
  void set(std::string_view name, std::string_view value);
  // Puts the names set out of order in their places, a later value of a name
  // in place of the earlier: one sort of the tag's attributes, where keeping
  // them in order name by name would cost a pass over them per name.
  void settle() noexcept;
  void clear() noexcept {
    lastCount_ = count_;
    count_ = 0;
    asLastTag_ = true;
    unsettled_ = false;
  }

private:
  std::vector<Entry> entries_;  // the first count_ are in use, in order once settled
  std::size_t count_ = 0;
  std::size_t lastCount_ = 0;  // how many the tag before held
  bool asLastTag_ = true;      // this tag's names so far are that tag's, slot for slot
  bool unsettled_ = false;     // a name came out of order since the last settle()
};

// A start tag as the XML parser reports it: the name as written, letter case
// kept, and the attributes with their entities decoded.
class CSaxElement {
public:
  // Copies the value of exactly `name` into `value` and answers true; leaves
  // `value` alone and answers false when there is no such attribute.
  bool getAttribute(std::string_view name, std::string& value) const;

  // "<name a="1" b="2">": the attributes in their order, names and values as
  // stored, nothing escaped. For messages only.
  std::string printTag() const;

  void clear() noexcept {
    name.clear();
    attributes.clear();
  }

  std::string name;
  CSaxAttributes attributes;
};
