#pragma once

// The figures a user looks at first: per node set its nodes and how many
// nodes hold each property, per graph its size, density, self-loops,
// reciprocity, weights, isolated nodes, weakly connected components and the
// nodes of highest degree. Each graph is read once, and its components are
// found by union-find, so the overview costs time linear in the network.

#include <cstdint>
#include <string>
#include <vector>

#include "model/network.h"

struct CPropertyCount {
  std::string name;
  std::int64_t nodes = 0;  // nodes holding at least one value of it
};

struct CNodeSetOverview {
  std::string type;
  std::int64_t nodes = 0;
  std::vector<CPropertyCount> properties;  // by name
};

struct CDegreeEntry {
  std::string id;
  std::string nodeSet;
  std::int64_t degree = 0;  // edges in and out, a self-loop twice
};

struct CGraphOverview {
  std::string id;
  std::string sourceType;
  std::string targetType;
  bool undirected = false;
  bool oneMode = false;
  std::int64_t nodes = 0;  // one set's nodes, or both sets' for a two-mode graph
  std::int64_t edges = 0;  // an undirected pair once
  double density = 0;      // of the edges a graph of its kind could hold
  std::int64_t selfLoops = 0;
  double reciprocity = 0;  // directed one-mode: the share of edges whose reverse is there too
  double weightMin = 0;
  double weightMean = 0;
  double weightMax = 0;
  std::int64_t isolatedNodes = 0;
  std::int64_t components = 0;  // weakly connected, isolated nodes each one
  std::int64_t largestComponent = 0;
  std::vector<CDegreeEntry> highestDegree;  // at most kHighestDegreeShown, highest first, ties in node order
};

struct CNetworkOverview {
  std::vector<CNodeSetOverview> nodeSets;
  std::vector<CGraphOverview> graphs;
};

constexpr std::size_t kHighestDegreeShown = 5;

CNetworkOverview overviewOf(const CNetwork& network);
