#pragma once

// The overview of a network as people read it (`tabulink info`, the window's
// Network pane) and as scripts read it (`tabulink info --json`).

#include <string>

#include "model/network_overview.h"

// Lines of plain text, LF-ended: a node set a line with its properties
// below it, a graph a line with its figures and its highest-degree nodes.
std::string overviewText(const CNetworkOverview& overview);

// One JSON object: {"nodeSets": [...], "graphs": [...]}, numbers in the
// shortest form that reads back to the same value.
std::string overviewJson(const CNetworkOverview& overview);
