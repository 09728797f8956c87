#pragma once

#include <string>

#include "model/graph.h"

// The invariants of one graph, whatever read it: every stored edge lies inside
// the graph's columns, rows hold their columns in strictly ascending order,
// and the edge count is the sum of the rows. A broken one is a finding.
void checkGraph(const CGraph& graph);

// Whether two graphs hold the same dimensions and the same edges with the same
// weights (attributes aside); `what` names the comparison in the finding.
void checkSameEdges(const CGraph& a, const CGraph& b, const std::string& what);

// A small graph for a load to overwrite: one that fails, or finds no graph,
// must leave it as it was (checkSameEdges against a fresh one).
CGraph sentinelGraph();
