/*
 * Compares node classes and graph identities and builds their texts. Types compare with letter
 * case ignored and ids exactly, while node set names appear in the texts but decide no comparison.
 */
#include "model/graph_descriptor.h"

#include <algorithm>

#include "base/text.h"

std::string CNodeSetKey::keyText() const { return name.empty() ? type : type + " : " + name; }

bool typeEquals(std::string_view a, std::string_view b) noexcept { return equalsNoCase(a, b); }

bool typeEquals(const CNodeSetKey& a, const CNodeSetKey& b) noexcept { return equalsNoCase(a.type, b.type); }

bool typeLess(std::string_view a, std::string_view b) noexcept {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(toLowerAscii(x)) < static_cast<unsigned char>(toLowerAscii(y));
  });
}

std::string CGraphDescriptor::shortText() const { return source.keyText() + " x " + target.keyText(); }

std::string CGraphDescriptor::fullText() const { return id.empty() ? shortText() : shortText() + " : " + id; }

bool CGraphDescriptor::matches(const CGraphDescriptor& probe) const noexcept {
  // The test is one-sided: a probe without an id accepts a stored "g1", but a probe for "g1"
  // rejects a stored graph without an id.
  return typeEquals(source, probe.source) && typeEquals(target, probe.target) && (probe.id.empty() || id == probe.id);
}

bool CGraphDescriptor::isOneMode() const noexcept { return typeEquals(source, target); }

bool descriptorLess(const CGraphDescriptor& a, const CGraphDescriptor& b) noexcept {
  // Both directions are tested before moving on. Without the second, task x agent and agent x task
  // would each come before the other.
  if (typeLess(a.source.type, b.source.type)) return true;
  if (typeLess(b.source.type, a.source.type)) return false;
  if (typeLess(a.target.type, b.target.type)) return true;
  if (typeLess(b.target.type, a.target.type)) return false;
  // std::string compares its bytes as unsigned char.
  return a.id < b.id;
}
