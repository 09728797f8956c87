#pragma once

// Tabulink's side of the comparisons: the commands a user runs, in process,
// each timed alone. A side holds one network, as the dialog does between
// commands.

#include <cstdint>
#include <memory>
#include <string>

#include "model/network_overview.h"

class CWorkerPool;

namespace tabulink_bench {

class CTabulinkSide {
public:
  CTabulinkSide();
  ~CTabulinkSide();
  CTabulinkSide(const CTabulinkSide&) = delete;
  CTabulinkSide& operator=(const CTabulinkSide&) = delete;

  // The commands from now on run on `pool` (at first the process's), which
  // must outlive them.
  void setThreads(CWorkerPool& pool);

  // Add Graph of the table's first two columns between two "agent" node sets
  // (one set), creating nodes, into the network as it stands; answers the
  // seconds the command took.
  double addGraph(const std::string& table);
  // Save Network of the network to `path`; answers the seconds.
  double saveNetwork(const std::string& path);
  // Load Network from `path` into this side's network; answers the seconds.
  double loadNetwork(const std::string& path);

  // Writes the network as GraphML to `path`, as convert does (on the
  // process's pool); answers the seconds.
  double writeGraphml(const std::string& path) const;
  // Reads a GraphML file into a network of its own, as convert does (on the
  // process's pool); answers the seconds and sets `edges` to the edges read.
  static double readGraphml(const std::string& path, std::int64_t& edges);

  // Reads a DL file into graphs of its own, as the graph file interface does;
  // answers the seconds and sets `edges` to the edges read.
  static double readDl(const std::string& path, std::int64_t& edges);

  // Writes the network in an exchange format (pajek, gml, gexf, edges) to
  // `path`, as convert does, to the page cache alone, as the peers write;
  // answers the seconds.
  double writeExchange(const std::string& format, const std::string& path) const;
  // Reads such a file into a network of its own, as convert does; answers
  // the seconds and sets `edges` to the edges read.
  static double readExchange(const std::string& format, const std::string& path, std::int64_t& edges);
  // The overview of the network and its text, as `tabulink info` prints
  // them; answers the seconds and sets `found` to the overview.
  double overview(CNetworkOverview& found) const;

  // Edges over the network's graphs.
  std::int64_t edgeCount() const;

private:
  struct CState;
  std::unique_ptr<CState> state_;
};

}  // namespace tabulink_bench
