#pragma once

#include <cstdint>
#include <utility>

#include "model/attribute.h"
#include "model/edge_attribute_lists.h"

// An edge: a weight and a list of attributes. Most edges have no attributes
// (no edge the system makes has any), so the list lives apart, in
// edge_attribute_lists, behind a handle that stays 0 until one is added, and
// an edge costs its weight and four bytes.
template <typename V>
class CAttributeEdge {
public:
  CAttributeEdge() = default;
  explicit CAttributeEdge(V weight) : value(weight) {}
  CAttributeEdge(const CAttributeEdge& other)
      : attributes_(other.attributes_ != 0 ? edge_attribute_lists::copy(other.attributes_) : 0), value(other.value) {}
  CAttributeEdge(CAttributeEdge&& other) noexcept
      : attributes_(std::exchange(other.attributes_, 0)), value(other.value) {}
  CAttributeEdge& operator=(const CAttributeEdge& other) {
    if (this != &other) *this = CAttributeEdge(other);
    return *this;
  }
  CAttributeEdge& operator=(CAttributeEdge&& other) noexcept {
    std::swap(attributes_, other.attributes_);
    value = other.value;
    return *this;
  }
  ~CAttributeEdge() {
    if (attributes_ != 0) edge_attribute_lists::release(attributes_);
  }

  const CAttributeList& attributes() const noexcept {
    return attributes_ != 0 ? edge_attribute_lists::at(attributes_) : emptyList();
  }
  CAttributeList& mutableAttributes() {
    if (attributes_ == 0) attributes_ = edge_attribute_lists::add();
    return edge_attribute_lists::at(attributes_);
  }

private:
  static const CAttributeList& emptyList() noexcept {
    static const CAttributeList empty;
    return empty;
  }

  std::uint32_t attributes_ = 0;  // a handle of edge_attribute_lists; 0: none

public:
  V value = V();
};
