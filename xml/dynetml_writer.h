#pragma once

#include <iosfwd>
#include <string>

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
// with six significant digits and at least three exponent digits.
//
// An undirected one-mode graph writes each pair once, from the lower node
// index to the higher, its diagonal included: the reader mirrors it again. Every
// other graph writes every stored entry.
template <typename N>
class CDynetmlWriterT : public CXmlWriter {
public:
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
  void writeGraphs();
  void writeEdges(const Graph& graph);

  const N* network_ = nullptr;
  std::string number_;  // reused for every number written
};

using CDynetmlWriter = CDynetmlWriterT<CNetwork>;
extern template class CDynetmlWriterT<CNetwork>;
