#pragma once

#include <iosfwd>
#include <string>

#include "model/attribute.h"
#include "model/attribute_edge.h"
#include "model/attribute_measure.h"
#include "model/graph_descriptor.h"
#include "model/graph_file_type.h"
#include "model/sparse_matrix.h"

// The abstract graph: identity, properties, measures, and the single-graph
// file and print operations (defined with the file formats).
class IGraph {
public:
  IGraph() = default;
  IGraph(const IGraph&) = default;
  IGraph(IGraph&&) noexcept = default;
  IGraph& operator=(const IGraph&) = default;
  IGraph& operator=(IGraph&&) noexcept = default;
  virtual ~IGraph() = default;

  // Replaces this graph by the one read from the file.
  virtual void load(const std::string& fileName, GraphFileType fileType) = 0;
  virtual void save(const std::string& fileName, GraphFileType fileType) const = 0;
  // The matrix, blank- or comma-separated, after a summary when asked.
  virtual void printRaw(std::ostream& out, bool withSummary) const = 0;
  virtual void printCsv(std::ostream& out, bool withSummary) const = 0;
  virtual void writeDL(std::ostream& out, bool withHeader) const = 0;

  CGraphDescriptor descriptor;
  CAttributeList properties;
  CMeasureList measures;
};

// The graph of Tabulink: rows of the source node set by columns of the target
// node set, with weighted edges.
template <typename E, typename V>
class CSparseGraphT : public IGraph, public SparseMatrixT<E> {
public:
  using Edge = E;
  using Value = V;

  std::string id() const { return descriptor.id; }

  void load(const std::string& fileName, GraphFileType fileType) override;
  void save(const std::string& fileName, GraphFileType fileType) const override;
  void printRaw(std::ostream& out, bool withSummary) const override;
  void printCsv(std::ostream& out, bool withSummary) const override;
  void writeDL(std::ostream& out, bool withHeader) const override;

  // setEdge with a fresh edge of weight 1 and no attributes.
  void setUnitEdge(std::int32_t row, std::int32_t column) { this->setEdge(row, column, E(V(1))); }
  // setEdges with edges of weight 1 and no attributes.
  void setUnitEdges(CLargeArray<std::uint64_t>& cells, CWorkerPool* pool = nullptr) {
    this->setEdges(cells, E(V(1)), pool);
  }
};

// The one graph type; its file operations are compiled with the formats.
using CGraph = CSparseGraphT<CAttributeEdge<float>, float>;
extern template class CSparseGraphT<CAttributeEdge<float>, float>;

static_assert(sizeof(SparseMatrixT<CAttributeEdge<float>>::Entry) == 12,
              "an entry is a weight, an attribute handle and a column");
