#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "base/worker_pool.h"
#include "model/network.h"
#include "xml/xml_writer.h"

// Writes a whole network as one DyNetML document, in one pass and without
// building it in memory:
//
//   <DynamicNetwork>
//     <MetaMatrix id=... timePeriod=...>      (each only when not empty)
//       <properties>, <measures>              (only when the network has any)
//       <nodes> <nodeset type name?> <node id title?> ... </nodes>
//       <networks> <graph sourceType source? targetType target? id? isDirected?>
//                    properties, measures, <edge source target type value/> ...
//                  </networks>
//
// (written without indentation, every tag on its own line). Reals are written
// with six significant digits and at least three exponent digits. Large node
// sets and graphs are formatted piece by piece on the threads of the writer's
// pool and written in order; writeFile puts a graph's pieces in the file at their
// places, each as soon as it is formatted. The bytes are those of one thread.
//
// An undirected one-mode graph leaves out its mirror images (see
// model/graph_mirror.h): the reader mirrors each pair again. Every other
// graph writes every stored entry.
template <typename N>
class CDynetmlWriterT : public CXmlWriter {
public:
  // A writer that formats on `pool`'s threads, which must outlive it.
  explicit CDynetmlWriterT(CWorkerPool& pool = CWorkerPool::callerOnly()) : pool_(&pool) {}

  // Binds `stream` (see CXmlWriter::setStream) and opens "DynamicNetwork".
  void open(std::ostream& stream);
  // Writes the "MetaMatrix" element of `network`, which must not change
  // meanwhile. "No output stream has been set. First call open()." before open.
  void write(const N& network);
  // Ends "DynamicNetwork"; the same message before open.
  void close();

  // Saves `network` at `path` with CR LF line ends. The file is replaced only
  // once the document is complete: a failed save leaves the earlier file as it
  // was and no temporary behind. "Invalid stream: it has a bad state." when the
  // file cannot be created (e.g. its folder does not exist); "Could not write
  // the file: " + path when writing it fails (e.g. a full disk).
  void writeFile(const N& network, const std::string& path);

private:
  using Graph = typename decltype(N::graphs)::value_type;

  void requireStream() const;
  void writeProperties(const CAttributeList& properties);
  void writeMeasures(const CMeasureList& measures);
  void writeValueAttributes(const CData& value);
  void writeDescriptorAttributes(const CGraphDescriptor& descriptor);
  void writeNodes();
  void writeNode(const CNode& node);
  // Appends nodes [begin, end) of `set` to `text`, as writeNode would write
  // them, on a writer of their own: for a large set cut into pieces written
  // on several threads.
  void formatNodes(const CNodeSet& set, std::int32_t begin, std::int32_t end, std::string& text) const;
  void writeGraphs();
  void writeEdges(const Graph& graph);
  // The edges of `edgeRows`' graph cut at `cuts` into pieces formatted on
  // the pool's threads: each written into the file at its place, its size
  // counted first, or handed on in order.
  template <typename EdgeRows>
  void writeEdgesInPlace(const EdgeRows& edgeRows, const std::vector<std::int32_t>& cuts, CWorkerPool& pool);
  template <typename EdgeRows>
  void writeEdgesInOrder(const EdgeRows& edgeRows, const std::vector<std::int32_t>& cuts, CWorkerPool& pool);

  CWorkerPool* pool_;
  const N* network_ = nullptr;
  // The file writeFile writes, for pieces written at their places; -1 while
  // the document goes to a stream alone.
  int placedFile_ = -1;
};

using CDynetmlWriter = CDynetmlWriterT<CNetwork>;
extern template class CDynetmlWriterT<CNetwork>;
