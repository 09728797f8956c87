#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/data.h"

// A property: a named, optionally categorised value.
class CAttribute {
public:
  explicit CAttribute(std::string named) : name(std::move(named)) {}
  CAttribute(std::string named, CData held) : name(std::move(named)), data(std::move(held)) {}
  virtual ~CAttribute() = default;
  CAttribute(const CAttribute&) = default;
  CAttribute(CAttribute&&) noexcept = default;
  CAttribute& operator=(const CAttribute&) = default;
  CAttribute& operator=(CAttribute&&) noexcept = default;

  std::string name;
  std::string category;
  CData data;
};

class CAttributeList;

// Keeps `list` sorted by name (bytes, unsigned; the category takes no part)
// and free of exact repetitions: a property whose name and value equal one
// already there is not added, and that one's position is returned; otherwise
// it goes after every property of the same name. The position holds until
// the list is next read.
std::size_t addProperty(CAttributeList& list, CAttribute property);
std::size_t addProperty(CAttributeList& list, std::string name, CData data);

// The properties of a node, a graph or the network, read as a vector and
// changed through addProperty. A list past a few dozen properties keeps an
// index of its names and values beside it, so that finding an equal one
// does not look at every value of the name: a node given a value per table
// row costs linear time, not quadratic. Such a list also takes a property
// that belongs before others at its end and puts the list in order once, at
// the next read: inserting each in its place would move all after it. The
// reads may run on several threads at once.
class CAttributeList {
public:
  using const_iterator = std::vector<CAttribute>::const_iterator;

  CAttributeList() noexcept;
  CAttributeList(const CAttributeList& other);
  CAttributeList(CAttributeList&& other) noexcept;
  CAttributeList& operator=(const CAttributeList& other);
  CAttributeList& operator=(CAttributeList&& other) noexcept;
  ~CAttributeList();

  const_iterator begin() const noexcept { return sorted().begin(); }
  const_iterator end() const noexcept { return sorted().end(); }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  const CAttribute& operator[](std::size_t i) const noexcept { return sorted()[i]; }
  const CAttribute& front() const noexcept { return sorted().front(); }
  const CAttribute& back() const noexcept { return sorted().back(); }

  // Appends as given, neither in order nor checked for an equal one: for a
  // list put together in its final order elsewhere.
  void push_back(CAttribute property);
  template <typename... Args>
  void emplace_back(Args&&... args) {
    push_back(CAttribute(std::forward<Args>(args)...));
  }
  void clear() noexcept;
  void swap(CAttributeList& other) noexcept;

private:
  friend std::size_t addProperty(CAttributeList& list, CAttribute property);
  class CIndex;

  // The items, put in order first when properties at the end belong
  // before others (only a list with an index takes them so).
  const std::vector<CAttribute>& sorted() const noexcept;

  mutable std::vector<CAttribute> items_;
  std::unique_ptr<CIndex> index_;  // null below a few dozen properties, and after push_back
};
