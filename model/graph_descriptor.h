#pragma once

#include <string>

#include "model/node_set_key.h"

// The identity of a graph: its row node set, its column node set and its id.
class CGraphDescriptor {
public:
  CGraphDescriptor() = default;
  CGraphDescriptor(CNodeSetKey from, CNodeSetKey to, std::string named)
      : source(std::move(from)), target(std::move(to)), id(std::move(named)) {}
  CGraphDescriptor(std::string sourceType, std::string targetType, std::string named)
      : source(std::move(sourceType)), target(std::move(targetType)), id(std::move(named)) {}

  void setSource(std::string type) { source = CNodeSetKey(std::move(type)); }
  void setTarget(std::string type) { target = CNodeSetKey(std::move(type)); }

  // source key text + " x " + target key text.
  std::string shortText() const;
  // shortText(), then " : " + id when there is an id.
  std::string fullText() const;

  // Whether this stored graph is what `probe` asks for: the same node classes
  // (names never count) and, when the probe has an id, exactly that id.
  bool matches(const CGraphDescriptor& probe) const noexcept;
  bool isOneMode() const noexcept;

  CNodeSetKey source;
  CNodeSetKey target;
  std::string id;
};

// Strict order by source type, target type (both lower-cased) and id (bytes).
bool descriptorLess(const CGraphDescriptor& a, const CGraphDescriptor& b) noexcept;

struct CDescriptorLess {
  bool operator()(const CGraphDescriptor& a, const CGraphDescriptor& b) const noexcept { return descriptorLess(a, b); }
};
