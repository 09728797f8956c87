#pragma once

#include <memory>

#include "model/attribute.h"

// An edge: a weight and a list of attributes. Most edges have no attributes,
// so the list lives behind a pointer that stays null until one is added, and
// an edge costs its weight and one pointer.
template <typename V>
class CAttributeEdge {
public:
  CAttributeEdge() = default;
  explicit CAttributeEdge(V value) : value(value) {}
  CAttributeEdge(const CAttributeEdge& other)
      : attributes_(other.attributes_ ? std::make_unique<CAttributeList>(*other.attributes_) : nullptr),
        value(other.value) {}
  CAttributeEdge(CAttributeEdge&&) noexcept = default;
  CAttributeEdge& operator=(const CAttributeEdge& other) {
    if (this != &other) *this = CAttributeEdge(other);
    return *this;
  }
  CAttributeEdge& operator=(CAttributeEdge&&) noexcept = default;
  ~CAttributeEdge() = default;

  const CAttributeList& attributes() const noexcept { return attributes_ ? *attributes_ : emptyList(); }
  CAttributeList& mutableAttributes() {
    if (!attributes_) attributes_ = std::make_unique<CAttributeList>();
    return *attributes_;
  }

private:
  static const CAttributeList& emptyList() noexcept {
    static const CAttributeList empty;
    return empty;
  }

  std::unique_ptr<CAttributeList> attributes_;

public:
  V value = V();
};
