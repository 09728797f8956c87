#include "model/graph_filler.h"

#include <utility>

namespace {

// The cells a graph gathers before they go in, so that a file of tens of
// millions of edges does not hold them all twice.
constexpr std::size_t kFillBatch = std::size_t{1} << 24;

}  // namespace

std::size_t CGraphFiller::graphOf(const CNodeSet& rows, const CNodeSet& columns, std::string_view id, bool undirected) {
  if (lastRows_ == &rows && lastColumns_ == &columns && lastId_ == id) return last_;
  CGraphDescriptor descriptor(rows.typeName(), columns.typeName(), std::string(id));
  if (descriptor.id.empty()) descriptor.id = descriptor.shortText();
  auto found = numbers_.find(std::tuple(&rows, &columns, descriptor.id));
  if (found == numbers_.end()) {
    CGraph& graph = network_.addGraph(descriptor, rows.nodeCount(), columns.nodeCount());
    graph.setUndirected(undirected);
    CFilled& filled = filled_.emplace_back();
    filled.graph = &graph;
    filled.mirrored = undirected && &rows == &columns;
    found = numbers_.emplace(std::tuple(&rows, &columns, descriptor.id), filled_.size() - 1).first;
  }
  last_ = found->second;
  lastRows_ = &rows;
  lastColumns_ = &columns;
  lastId_.assign(id);
  return last_;
}

void CGraphFiller::place(std::size_t which, std::int32_t from, std::int32_t to, float weight) {
  CFilled& filled = filled_[which];
  if (filled.mirrored && from != to) filled.mirrors.add(to, from, weight);
  filled.edges.add(from, to, weight);
  if (filled.edges.size() >= kFillBatch) flush(filled);
}

void CGraphFiller::place(std::size_t which, std::int32_t from, std::int32_t to, CGraph::Edge edge) {
  if (edge.attributes().empty()) return place(which, from, to, edge.value);
  CFilled& filled = filled_[which];
  flush(filled);
  CGraph& graph = *filled.graph;
  if (filled.mirrored && from != to && graph.findEdge(to, from) == nullptr) graph.setEdge(to, from, edge);
  graph.setEdge(from, to, std::move(edge));
}

void CGraphFiller::finish() {
  for (CFilled& filled : filled_) flush(filled);
}

// A cell's value at the end is its last edge's where an edge names it, else
// its first mirror's where it held nothing: so the mirrors go first, each
// keeping what its cell holds, and the edges after them, each replacing it.
void CGraphFiller::flush(CFilled& filled) {
  filled.graph->combineEdges(filled.mirrors, EdgeCombine::Keep);
  filled.graph->combineEdges(filled.edges, EdgeCombine::Replace);
}
