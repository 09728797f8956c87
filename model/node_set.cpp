#include "model/node_set.h"

#include <cassert>

#include "base/worker_pool.h"

namespace {

// The ids a thread copies into their nodes at a time.
constexpr std::size_t kIdsPerRange = std::size_t{1} << 12;

}  // namespace

CNode::CNode(const CNode& other)
    : id_(other.id_), details_(other.details_ ? std::make_unique<CNodeDetails>(*other.details_) : nullptr) {}

CNode& CNode::operator=(const CNode& other) {
  // The copy is complete before the noexcept move, so a failed allocation leaves this node
  // unchanged.
  if (this != &other) *this = CNode(other);
  return *this;
}

const CNodeDetails& CNode::details() const noexcept {
  // One shared empty value answers for nodes without details, so reading allocates nothing.
  static const CNodeDetails kNone;
  return details_ ? *details_ : kNone;
}

CNodeDetails& CNode::editDetails() {
  if (!details_) details_ = std::make_unique<CNodeDetails>();
  return *details_;
}

CNodeIdIndex::IdAt CNodeSet::idAt() const {
  return [this](std::int32_t i) -> std::string_view { return nodes_[static_cast<std::size_t>(i)].id_; };
}

CNodeSet::CNodeSet(CNodeSetKey keyed, std::int32_t count) : key(std::move(keyed)), index_(idAt()) { growNodes(count); }

// The index looks ids up through `this`: a copy or a move keeps the entries
// and points them at its own nodes.
CNodeSet::CNodeSet(const CNodeSet& other) : key(other.key), nodes_(other.nodes_), index_(other.index_) {
  index_.setIdAt(idAt());
}

CNodeSet::CNodeSet(CNodeSet&& other) noexcept
    : key(std::move(other.key)), nodes_(std::move(other.nodes_)), index_(std::move(other.index_)) {
  index_.setIdAt(idAt());
  other.nodes_.clear();
  // The emptied source gets a fresh index bound to itself, so it can take nodes again.
  other.index_ = CNodeIdIndex(other.idAt());
}

CNodeSet& CNodeSet::operator=(const CNodeSet& other) {
  if (this != &other) {
    key = other.key;
    nodes_ = other.nodes_;
    index_ = other.index_;
    index_.setIdAt(idAt());
  }
  return *this;
}

CNodeSet& CNodeSet::operator=(CNodeSet&& other) noexcept {
  if (this != &other) {
    key = std::move(other.key);
    nodes_ = std::move(other.nodes_);
    index_ = std::move(other.index_);
    index_.setIdAt(idAt());
    other.nodes_.clear();
    other.index_ = CNodeIdIndex(other.idAt());
  }
  return *this;
}

std::int32_t CNodeSet::appendNode(CNode node) {
  const auto index = static_cast<std::int32_t>(nodes_.size());
  nodes_.push_back(std::move(node));
  index_.add(nodes_.back().id_, index);
  return index;
}

std::int32_t CNodeSet::findOrAppendNode(std::string_view id, const CNodeIdKey& idKey, bool& appended) {
  const auto next = static_cast<std::int32_t>(nodes_.size());
  const std::int32_t found = index_.findOrAdd(id, idKey, next);
  appended = found == next;
  if (!appended) return found;
  try {
    // The id is copied straight into the node: a temporary string's bytes,
    // moved on just after they were stored, cost a stall to load back.
    nodes_.emplace_back(id);
  } catch (...) {
    if (nodes_.size() > static_cast<std::size_t>(next)) nodes_.pop_back();
    index_.remove(id, next, [](std::int32_t) { return -1; });
    throw;
  }
  return next;
}

void CNodeSet::appendNewNodes(std::span<const std::string_view> ids, std::span<const CNodeIdKey> keys,
                              CWorkerPool& pool) {
  assert(ids.size() == keys.size());
  const std::size_t first = nodes_.size();
  // Everything that can fail comes before the index takes the new ids.
  index_.reserve(ids.size(), pool);
  nodes_.appendDefault(ids.size(), &pool);
  try {
    pool.forRanges(ids.size(), kIdsPerRange, [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) nodes_[first + i].id_.assign(ids[i]);
    });
  } catch (...) {
    nodes_.truncate(first);
    throw;
  }
  index_.addNew(keys, static_cast<std::int32_t>(first), pool);
}

void CNodeSet::growNodes(std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) appendNode(CNode());
}

std::int32_t CNodeSet::nextWithId(std::int32_t after, std::string_view id) const noexcept {
  // A linear scan: with ids x, y, x, nextWithId(0, "x") gives 2.
  for (auto i = static_cast<std::size_t>(after) + 1; i < nodes_.size(); ++i) {
    if (nodes_[i].id_ == id) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void CNodeSet::setNodeId(std::int32_t index, std::string_view id) {
  CCompactText& current = nodes_[static_cast<std::size_t>(index)].id_;
  if (current == id) return;
  CCompactText fresh(id);  // first, so that a failure leaves the set as it was
  // Must run while `current` still holds the old id: both the removal and the search for the next
  // duplicate read it.
  index_.remove(current, index, [&](std::int32_t after) { return nextWithId(after, current); });
  current = std::move(fresh);
  index_.add(current, index);
}
