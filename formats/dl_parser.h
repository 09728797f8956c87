#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "formats/dl_format.h"
#include "model/graph.h"

// Reads a DL file into one graph per matrix, and writes a graph as DL text.
// A parser object serves one call: each parseFile starts from a fresh header
// and an empty list of graphs.
class CGraphParserDL {
public:
  CGraphParserDL() = default;
  CGraphParserDL(const CGraphParserDL&) = delete;
  CGraphParserDL& operator=(const CGraphParserDL&) = delete;
  virtual ~CGraphParserDL();

  // Reads the whole file. Afterwards header() holds what the file declared
  // and graphs() one graph per matrix read, in file order; `defaultDescriptor`
  // supplies the node-set types and the id wherever the file names none.
  //
  // A file that ends before "data:" (also right after a keyword that wants a
  // value) is no error: the header is as far as it was read and there are no
  // graphs. In the data section a statement cut off by the end of the file
  // raises. On failure header() and graphs() hold what was read so far.
  void parseFile(const std::string& fileName, const CGraphDescriptor& defaultDescriptor);

  const DlHeader& header() const noexcept { return header_; }
  const std::vector<CGraph>& graphs() const noexcept { return graphs_; }
  // For a caller that takes the graphs over.
  std::vector<CGraph>& graphs() noexcept { return graphs_; }

  // Writes `graph` as a one-matrix edge list: the header (when asked) of an
  // EDGELIST1 file for a one-mode graph, else EDGELIST2, with the graph's
  // dimensions; then its edges. This parser's header becomes that header.
  void writeDL(const CGraph& graph, std::ostream& out, bool withHeader);

  // Writes the header lines of any header, "DL" to "DATA:", each ended by
  // CR LF. Raises only for a format outside the eight.
  static void writeHeader(const DlHeader& header, std::ostream& out);
  // One line "row column value" (1-based) per stored edge, row by row in
  // ascending column order, each ended by CR LF.
  static void writeEdgeList(const CGraph& graph, std::ostream& out);

  // Writes `graphs`, each header.rowCount x header.columnCount, as edge lists
  // in the form that other programs read too: the counts on the first line
  // ("DL N = n" when header.format is EDGELIST1, else "DL NR = r, NC = c"),
  // "NM = k" only for several graphs, the label lists of the header that are
  // not empty (labels quoted as quoted_label.h says) and no empty line; the
  // graphs one after another, each after the first behind a line "||".
  // When the header names node-set types, an extended header names them
  // first. Lines end with CR LF.
  static void writeInterchange(const DlHeader& header, const std::vector<const CGraph*>& graphs, std::ostream& out);

private:
  DlHeader header_;
  CGraphDescriptor defaultDescriptor_;
  std::vector<CGraph> graphs_;
};
