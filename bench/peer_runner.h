#pragma once

// Runs the peer tools' side of the comparisons: a separate process per timed
// call (bench/peers/peers.py under Debian's Python, or the expat counter),
// which prints `key=value` fields on one line.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tabulink_bench {

// Whether this run compares with the peers: $TABULINK_BENCH_PEERS set to
// anything but "" or "0" (make bench-peers sets it).
bool peersRequested();

// Whether the Python peers answer `check`; says why not on standard error.
bool pythonPeersAvailable();
// The expat counter's path, or empty when it was not built.
std::string startTagCounter();

// The fields printed by one run of peers.py WORK ARGS...; nothing when it
// failed (its standard error is passed through).
std::optional<std::map<std::string, double>> runPythonPeer(const std::string& work,
                                                           const std::vector<std::string>& arguments);
// The same for any command line.
std::optional<std::map<std::string, double>> runPeer(const std::vector<std::string>& command);

}  // namespace tabulink_bench
