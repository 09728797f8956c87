#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/compact_text.h"
#include "base/large_array.h"
#include "base/stable_array.h"
#include "model/attribute.h"
#include "model/attribute_measure.h"
#include "model/node_id_index.h"
#include "model/node_set_key.h"

class CWorkerPool;

// What a node may carry besides its id. Most nodes carry nothing, so a node
// keeps this behind one pointer that stays null until something is set.
struct CNodeDetails {
  std::string title;
  CAttributeList properties;
  CMeasureList measures;
};

// A node: an id (exact bytes, case-sensitive) and its details: an optional
// title, properties and measures. Once a node is in a set only the set
// changes its id, so that the set's index stays right.
class CNode {
public:
  CNode() = default;
  explicit CNode(std::string_view id) : id_(id) {}
  CNode(const CNode& other);
  CNode& operator=(const CNode& other);
  CNode(CNode&&) noexcept = default;
  CNode& operator=(CNode&&) noexcept = default;

  std::string_view id() const noexcept { return id_.view(); }

  const std::string& title() const noexcept { return details().title; }
  const CAttributeList& properties() const noexcept { return details().properties; }
  const CMeasureList& measures() const noexcept { return details().measures; }

  void setTitle(std::string title) { editDetails().title = std::move(title); }
  CAttributeList& editProperties() { return editDetails().properties; }
  CMeasureList& editMeasures() { return editDetails().measures; }

private:
  friend class CNodeSet;
  const CNodeDetails& details() const noexcept;
  CNodeDetails& editDetails();

  CCompactText id_;
  std::unique_ptr<CNodeDetails> details_;
};

static_assert(sizeof(CNode) == sizeof(CCompactText) + sizeof(void*), "a node is its id and one pointer");

// An ordered set of nodes of one node class. A node's index is its position:
// its row in every graph whose rows are this set, its column in every graph
// whose columns are. Nodes are only ever appended. Ids need not be unique;
// findNode answers the first match, through an index kept in step with every
// append and every setNodeId.
class CNodeSet {
public:
  explicit CNodeSet(CNodeSetKey key, std::int32_t count = 0);
  CNodeSet(const CNodeSet& other);
  CNodeSet& operator=(const CNodeSet& other);
  CNodeSet(CNodeSet&& other) noexcept;
  CNodeSet& operator=(CNodeSet&& other) noexcept;

  // The index of the first node whose id is exactly `id`, or -1.
  std::int32_t findNode(std::string_view id) const noexcept { return index_.find(id); }
  // The same with `key` = nodeIdKey(id), for callers that look an id up more
  // than once or prefetch it first.
  std::int32_t findNode(std::string_view id, const CNodeIdKey& idKey) const noexcept { return index_.find(id, idKey); }
  // Asks the memory for what a look-up of `idKey` will read; changes nothing.
  // For callers that know several ids before they look any of them up.
  void prefetchNode(const CNodeIdKey& idKey) const noexcept { index_.prefetch(idKey); }
  std::int32_t appendNode(CNode node);
  // findNode(id), or when no node has `id`, appends one with it and answers
  // its index; `appended` says which. One probe of the index for both.
  std::int32_t findOrAppendNode(std::string_view id, const CNodeIdKey& key, bool& appended);
  // Appends `count` blank nodes (empty ids).
  void growNodes(std::int32_t count);
  // Appends a node for each of `ids`, in order, on the threads of `pool`:
  // ids that no node of the set has and that all differ, `keys` being their
  // nodeIdKey. On a failure the set stays as it was.
  void appendNewNodes(std::span<const std::string_view> ids, std::span<const CNodeIdKey> keys, CWorkerPool& pool);
  // The one way to change the id of a node in the set.
  void setNodeId(std::int32_t index, std::string_view id);

  std::int32_t nodeCount() const noexcept { return static_cast<std::int32_t>(nodes_.size()); }
  const CStableArray<CNode>& nodes() const noexcept { return nodes_; }
  const CNode& node(std::int32_t index) const { return nodes_[static_cast<std::size_t>(index)]; }
  // For titles, properties and measures; the id stays the set's.
  CNode& node(std::int32_t index) { return nodes_[static_cast<std::size_t>(index)]; }

  std::string typeName() const { return key.type; }
  std::string keyText() const { return key.keyText(); }

  CNodeSetKey key;

private:
  CNodeIdIndex::IdAt idAt() const;
  std::int32_t nextWithId(std::int32_t after, std::string_view id) const noexcept;

  CStableArray<CNode> nodes_;  // a node keeps its address while more are appended
  CNodeIdIndex index_;
};
