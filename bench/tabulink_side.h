#pragma once

// Tabulink's side of the comparisons: the commands a user runs, in process,
// each timed alone. A side holds one network, as the dialog does between
// commands.

#include <cstdint>
#include <memory>
#include <string>

namespace tabulink_bench {

class CTabulinkSide {
public:
  CTabulinkSide();
  ~CTabulinkSide();
  CTabulinkSide(const CTabulinkSide&) = delete;
  CTabulinkSide& operator=(const CTabulinkSide&) = delete;

  // Add Graph of the table's first two columns between two "agent" node sets
  // (one set), creating nodes, into the network as it stands; answers the
  // seconds the command took.
  double addGraph(const std::string& table);
  // Edges over the network's graphs.
  std::int64_t edgeCount() const;

private:
  struct CState;
  std::unique_ptr<CState> state_;
};

}  // namespace tabulink_bench
