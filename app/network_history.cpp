/*
 * Keeps whole networks on two stacks and moves one step between them for each undo or redo, while
 * the caller swaps the network in that step with its own. A running byte total covers both stacks,
 * so each push, drop and swap has to adjust it, and the budget is enforced after every change.
 */
#include "app/network_history.h"

#include <cassert>
#include <utility>

#include "base/file_system.h"

namespace {

std::size_t attributeBytes(const CAttributeList& list) {
  std::size_t bytes = 0;
  for (const CAttribute& each : list) {
    // A text value's characters are guessed: reading them would copy them.
    bytes += sizeof(CAttribute) + each.name.capacity() + each.category.capacity() + 2 * sizeof(std::string);
  }
  return bytes;
}

}  // namespace

std::size_t networkBytes(const CNetwork& network) {
  std::size_t bytes = sizeof(CNetwork) + attributeBytes(network.properties);
  for (const CNodeSet& set : network.nodeSets) {
    bytes += sizeof(CNodeSet);
    for (const CNode& node : set.nodes()) {
      // The index holds a few words a node besides the node itself.
      bytes += sizeof(CNode) + 4 * sizeof(std::uint64_t) + node.id().size() + attributeBytes(node.properties());
    }
  }
  for (const CGraph& graph : network.graphs) {
    bytes += sizeof(CGraph) + graph.blockBytes() + static_cast<std::size_t>(graph.rowCount()) * sizeof(CGraph::Row);
  }
  return bytes;
}

// A reading of 0 gives 256 MiB, since a budget of 0 would keep no step at all.
std::size_t undoBudgetBytes() {
  const std::uint64_t free = fileSystem().freeMemoryBytes();
  if (free == 0) return std::size_t{256} << 20;
  return static_cast<std::size_t>(free / 4);
}

std::string_view CNetworkHistory::undoName() const noexcept {
  return undo_.empty() ? std::string_view() : std::string_view(undo_.back().name);
}

std::string_view CNetworkHistory::redoName() const noexcept {
  return redo_.empty() ? std::string_view() : std::string_view(redo_.back().name);
}

void CNetworkHistory::record(std::string name, CNetwork before) {
  for (const CStep& step : redo_) bytes_ -= step.bytes;
  redo_.clear();
  const std::size_t bytes = networkBytes(before);
  undo_.push_back(CStep{std::move(name), std::move(before), bytes, state_});
  bytes_ += bytes;
  // Numbers are not reused: after state 1 is undone to 0, the next step makes state 2, so a
  // network saved as 1 is not mistaken for it.
  state_ = ++lastState_;
  fitBudget(false);
}

CNetwork& CNetworkHistory::undo(std::size_t currentBytes) {
  assert(canUndo());
  return move(undo_, redo_, currentBytes);
}

CNetwork& CNetworkHistory::redo(std::size_t currentBytes) {
  assert(canRedo());
  return move(redo_, undo_, currentBytes);
}

CNetwork& CNetworkHistory::move(std::deque<CStep>& from, std::deque<CStep>& to, std::size_t currentBytes) {
  CStep step = std::move(from.back());
  from.pop_back();
  const std::uint64_t state = step.state;
  // The difference may wrap below zero, but unsigned addition still ends right: 100 kept, a step
  // of 50 and a current network of 30 leave 80.
  bytes_ += currentBytes - step.bytes;
  step.bytes = currentBytes;
  step.state = state_;
  state_ = state;
  to.push_back(std::move(step));
  // The last step of each side must survive here, because the reference returned below points into
  // one of them.
  fitBudget(true);
  return to.back().network;
}

void CNetworkHistory::fitBudget(bool keepLast) {
  const std::size_t kept = keepLast ? 1 : 0;
  while (bytes_ > budget_ && undo_.size() > kept) {
    bytes_ -= undo_.front().bytes;
    undo_.pop_front();
    dropped_ = true;
  }
  // What is furthest from the network as it stands goes first here too.
  while (bytes_ > budget_ && redo_.size() > kept) {
    bytes_ -= redo_.front().bytes;
    redo_.pop_front();
  }
}
