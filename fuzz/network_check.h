#pragma once

#include <string>

#include "model/network.h"

// The invariants of a network, whatever read or built it: node-set types are
// unique (letter case aside); every node set's index finds each of its ids at
// the first node that has it; every graph's node sets exist and its size
// equals theirs (rows the source set, columns the target set); within one
// pair of node classes graph ids are unique; and every graph keeps the graph
// invariants. A broken one is a finding.
void checkNetwork(const CNetwork& network);

// Whether two networks hold the same node sets (types, names, node ids and
// titles, in order) and the same graphs (types and ids, sizes and edge
// positions, in order; the direction of one-mode graphs); `what` names the comparison in the finding. Weights,
// properties and measures are compared through the saved text instead.
void checkSameShape(const CNetwork& a, const CNetwork& b, const std::string& what);
