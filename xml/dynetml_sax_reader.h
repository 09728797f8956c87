#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/worker_pool.h"
#include "model/network.h"
#include "xml/sax_parser.h"

// Fills a network from a DyNetML document while the parser reports its
// elements (the format is the one CDynetmlWriterT writes):
//
//   CDynetmlSaxReader reader(network);
//   reader.parseFile(path);
//
// It builds directly, element by element: node sets and nodes as they are
// declared, graphs sized by the node sets read before them, edges into the
// graph read last, properties and measures into the node, graph or network
// that encloses them. Every end tag must close the innermost open element;
// unknown elements are passed over. What was added before a failure stays.
//
// - "MetaMatrix" sets the network's id (the time period when it has none) and
//   time period, then clears the network.
// - Node sets are known by "type"; "name", "source" and "target" are not read,
//   and every property is read as text.
// - A "node" after a graph on its node set widens every such graph, so that
//   graphs always match their node sets.
// - Elements that need an owner before one exists ("node" before any
//   "nodeset", "edge" before any "graph", a node's or graph's "property" or
//   "measure" before its node or graph, "input" of a measure that was dropped)
//   are refused with a message that names them.
template <typename N>
class CDynetmlSaxReaderT : public CSaxParser {
public:
  // `network` must outlive the reader and is used by nothing else meanwhile;
  // `pool`, which a large file is read on, must outlive it too.
  explicit CDynetmlSaxReaderT(N& network, CWorkerPool& pool = CWorkerPool::callerOnly())
      : network_(network), pool_(pool) {}

  // Reads the file at `path` as CSaxParser::parseFile does. A large file read
  // into an empty network is cut at element starts and its pieces parsed on
  // the pool's threads, and its edges are placed graph by graph on them
  // too; the network, and a failure's message, are those of one thread. A
  // file that fails that way, or that holds what only the plain parse reads
  // as it must (a second "MetaMatrix", a "node" after a graph, an edge before
  // any graph, an empty tag), is read again from its start with the plain
  // parse, the network emptied first. In the parallel read, "edge" elements
  // go to the reader's own placing rather than through startElement, and
  // characters() is not called.
  void parseFile(const std::string& path);

protected:
  void startElement(const CSaxElement& element) override;
  void endElement(std::string_view name) override;
  void characters(std::string_view) override {}

private:
  using Graph = typename decltype(N::graphs)::value_type;

  // Whose properties or measures: a node (its set and index), a graph, the
  // network, or none.
  struct COwner {
    enum class Kind { kNone, kNode, kGraph, kNetwork } kind = Kind::kNone;
    CNodeSet* nodeSet = nullptr;
    std::int32_t node = -1;
    Graph* graph = nullptr;
  };

  // The parallel read of parseFile; false when the file is left to the
  // plain parse (the network and the reader are then as they were).
  bool parseInParallel(const std::string& path);
  // Hands the tags of `piece`, number `index` of that read, to the reader in
  // file order, but for its edges, which are noted in `graphs` to be placed
  // later; `stopped` once the document has ended.
  template <typename Piece, typename GraphEdges>
  void takeTags(const Piece& piece, std::uint32_t index, std::vector<GraphEdges>& graphs, bool& stopped);
  void pushOpenElement(std::string_view name);
  void resetState();

  void readMetaMatrix(const CSaxElement& element);
  void readNodeSet(const CSaxElement& element);
  void readNode(const CSaxElement& element);
  void readGraph(const CSaxElement& element);
  void readEdge(const CSaxElement& element);
  // The weight of an edge whose "value" is `text`: its leading number (0 when
  // there is none) as a float, beyond the range of a float the largest of its
  // sign, since an infinity would be saved as no number.
  static float edgeValue(std::string_view text) noexcept;
  // Sets an edge read, of `value`, at (row, column), and at (column, row) too
  // where the graph mirrors its edges; of those cells only the ones in rows
  // [from, to), so that ranges of rows can be placed on several threads. An
  // edge of value 0 is an edge like any other: a file we saved holds it.
  static void placeEdge(Graph& graph, std::int32_t row, std::int32_t column, float value, std::int32_t from,
                        std::int32_t to);
  void readProperty(const CSaxElement& element);
  void readMeasure(const CSaxElement& element);
  void readInput(const CSaxElement& element);

  // The owner named by grandparentName() for `element`; kind none for any
  // other name. Refuses a node or graph owner that does not exist yet.
  COwner ownerOf(std::string_view element) const;
  CAttributeList& propertiesOf(const COwner& owner);
  CMeasureList& measuresOf(const COwner& owner);
  std::string_view parentName() const noexcept;
  std::string_view grandparentName() const noexcept;

  N& network_;
  CWorkerPool& pool_;
  std::vector<std::string> openElements_;  // the first depth_ are open; the rest keep their storage
  std::size_t depth_ = 0;
  CNodeSet* currentNodeSet_ = nullptr;
  COwner currentNode_;  // kind node, or none
  Graph* currentGraph_ = nullptr;
  CNodeSet* rowNodeSet_ = nullptr;     // of the current graph
  CNodeSet* columnNodeSet_ = nullptr;  // of the current graph
  std::string lastSource_;             // the source id of the last edge placed, and its row
  std::int32_t lastSourceRow_ = -1;
  std::string lastValueText_ = "1";  // the "value" text of the last edge, and its weight
  float lastValue_ = 1.0F;
  COwner currentMeasureOwner_;      // kind none: no measure to take inputs
  std::size_t currentMeasure_ = 0;  // in the owner's measures
};

using CDynetmlSaxReader = CDynetmlSaxReaderT<CNetwork>;
extern template class CDynetmlSaxReaderT<CNetwork>;
