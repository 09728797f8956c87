/*
 * Checks a network against its own rules or against a second network, and ends the process at the
 * first mismatch. checkNetwork goes through the node sets before the graphs, since each graph is
 * measured against the node sets its descriptor names, and leaves the edges to checkGraph.
 * checkSameShape goes by position, so the same sets or graphs in another order fail.
 */
#include "fuzz/network_check.h"

#include "base/text.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/graph_check.h"

namespace {

void checkNodeSet(const CNodeSet& set) {
  for (std::int32_t i = 0; i < set.nodeCount(); ++i) {
    const std::string_view id = set.node(i).id();
    // Ids may repeat, and the index must then answer the first node. With ids a, b, a, the lookup
    // at i = 2 may give 0, while at i = 0 the bound found <= i leaves only 0, so an index pointing
    // at the last a fails there.
    const std::int32_t found = set.findNode(id);
    FUZZ_CHECK_MSG(found >= 0 && found <= i && set.node(found).id() == id,
                   "node " + intToText(i) + " of " + set.typeName() + " is not found by its id");
  }
}

}  // namespace

void checkNetwork(const CNetwork& network) {
  for (auto a = network.nodeSets.begin(); a != network.nodeSets.end(); ++a) {
    // Stopping b before a compares each pair once and no set with itself.
    for (auto b = network.nodeSets.begin(); b != a; ++b) {
      FUZZ_CHECK_MSG(!typeEquals(a->key, b->key), "two node sets of type " + a->typeName());
    }
    checkNodeSet(*a);
  }
  for (auto g = network.graphs.begin(); g != network.graphs.end(); ++g) {
    const CGraphDescriptor& descriptor = g->descriptor;
    const CNodeSet* source = network.findNodeSet(descriptor.source);
    const CNodeSet* target = network.findNodeSet(descriptor.target);
    // Has to come before the size check, which dereferences both pointers.
    FUZZ_CHECK_MSG(source != nullptr && target != nullptr, "graph " + descriptor.fullText() + " lacks a node set");
    FUZZ_CHECK_MSG(g->rowCount() == source->nodeCount() && g->columnCount() == target->nodeCount(),
                   "graph " + descriptor.fullText() + " is " + intToText(g->rowCount()) + " x " +
                       intToText(g->columnCount()) + " over node sets of " + intToText(source->nodeCount()) + " and " +
                       intToText(target->nodeCount()));
    checkGraph(*g);
    for (auto h = network.graphs.begin(); h != g; ++h) {
      // Types go through typeEquals but ids through ==, so two graphs over the same node sets may
      // have ids that differ only in letter case.
      FUZZ_CHECK_MSG(!(typeEquals(h->descriptor.source, descriptor.source) &&
                       typeEquals(h->descriptor.target, descriptor.target) && h->descriptor.id == descriptor.id),
                     "two graphs " + descriptor.fullText());
    }
  }
}

void checkSameShape(const CNetwork& a, const CNetwork& b, const std::string& what) {
  FUZZ_CHECK_MSG(a.nodeSets.size() == b.nodeSets.size(), what + ": node set counts");
  for (std::size_t k = 0; k < a.nodeSets.size(); ++k) {
    const CNodeSet& x = a.nodeSets[k];
    const CNodeSet& y = b.nodeSets[k];
    // The comparison is exact, unlike typeEquals, so a type that differs only in letter case
    // fails. Equal node counts also keep y.node(i) in range below.
    FUZZ_CHECK_MSG(x.key.type == y.key.type && x.key.name == y.key.name && x.nodeCount() == y.nodeCount(),
                   what + ": node set " + x.keyText() + " against " + y.keyText());
    for (std::int32_t i = 0; i < x.nodeCount(); ++i) {
      FUZZ_CHECK_MSG(x.node(i).id() == y.node(i).id() && x.node(i).title() == y.node(i).title(),
                     what + ": node " + intToText(i) + " of " + x.keyText() + ", \"" + std::string(x.node(i).id()) +
                         "\" against \"" + std::string(y.node(i).id()) + "\"");
    }
  }
  FUZZ_CHECK_MSG(a.graphs.size() == b.graphs.size(), what + ": graph counts");
  for (std::size_t k = 0; k < a.graphs.size(); ++k) {
    const CGraph& x = a.graphs[k];
    const CGraph& y = b.graphs[k];
    // Node-set names of a graph are written as "source" and "target" but read
    // from "sourceName" and "targetName": the format does not restore them.
    FUZZ_CHECK_MSG(x.descriptor.source.type == y.descriptor.source.type &&
                       x.descriptor.target.type == y.descriptor.target.type && x.descriptor.id == y.descriptor.id,
                   what + ": graph " + x.descriptor.fullText() + " against " + y.descriptor.fullText());
    // The file says whether a graph is directed only for one node class.
    if (x.descriptor.isOneMode()) FUZZ_CHECK_MSG(x.undirected() == y.undirected(), what + ": direction");
    FUZZ_CHECK(x.rowCount() == y.rowCount() && x.columnCount() == y.columnCount());
    for (std::int32_t i = 0; i < x.rowCount(); ++i) {
      FUZZ_CHECK_MSG(x.row(i).size() == y.row(i).size(),
                     what + ": row " + intToText(i) + " of graph " + x.descriptor.fullText());
      // The row sizes checked just above keep y.row(i)[e] in range, as the dimensions checked
      // before the loop do for y.row(i).
      for (std::size_t e = 0; e < x.row(i).size(); ++e) FUZZ_CHECK(x.row(i)[e].column == y.row(i)[e].column);
    }
  }
}
