#pragma once

// The steps that changed the network, for Undo and Redo: each step keeps the
// whole network as it was before it (a copy, so that an undo gives back
// exactly that network, byte for byte once saved), within a memory budget.
// The oldest steps go first when the budget runs out; a step larger than the
// whole budget is not kept, and nothing before it can be undone.
//
// The history also names each state of the network, so that a window can
// tell whether the network it shows is the one last saved: a state comes
// back when the steps after it are undone.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "model/network.h"

// About how many bytes a copy of `network` takes.
std::size_t networkBytes(const CNetwork& network);

// A quarter of the memory the system has free now.
std::size_t undoBudgetBytes();

class CNetworkHistory {
public:
  explicit CNetworkHistory(std::size_t budgetBytes) : budget_(budgetBytes) {}

  // The step `name` changed the network, which was `before`. What was undone
  // can no longer be redone.
  void record(std::string name, CNetwork before);

  bool canUndo() const noexcept { return !undo_.empty(); }
  bool canRedo() const noexcept { return !redo_.empty(); }
  // The name of the step Undo or Redo would take back or do again.
  std::string_view undoName() const noexcept;
  std::string_view redoName() const noexcept;
  // Steps were given up to stay within the budget: what is older than the
  // oldest step kept cannot be undone.
  bool stepsDropped() const noexcept { return dropped_; }

  // Takes back the last step: answers the network as it was before it, which
  // the caller swaps with the network as it stands (of `currentBytes`, by
  // networkBytes), so that the history then keeps that one for Redo. Only
  // when canUndo(); the answer is valid until the history changes again.
  CNetwork& undo(std::size_t currentBytes);
  // Does again the step last undone, the same way round. Only when canRedo().
  CNetwork& redo(std::size_t currentBytes);

  // The state of the network as it stands: new with each step, the earlier
  // one again when it is undone.
  std::uint64_t state() const noexcept { return state_; }

  std::size_t bytesKept() const noexcept { return bytes_; }

private:
  struct CStep {
    std::string name;
    CNetwork network;
    std::size_t bytes = 0;
    std::uint64_t state = 0;  // of `network`
  };

  // Moves the last step of `from` to `to`, where it stands for the network
  // of `currentBytes` once the caller has swapped the two.
  CNetwork& move(std::deque<CStep>& from, std::deque<CStep>& to, std::size_t currentBytes);
  // Drops the oldest steps, undo's first, until the kept ones fit; the last
  // step of each side stays when `keepLast` (the caller is swapping it).
  void fitBudget(bool keepLast);

  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::deque<CStep> undo_;  // the oldest first
  std::deque<CStep> redo_;  // the next to redo last
  std::uint64_t state_ = 0;
  std::uint64_t lastState_ = 0;
  bool dropped_ = false;
};
