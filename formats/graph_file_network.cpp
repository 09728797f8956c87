/*
 * Carries single-graph files into networks and back. On reading, a function for each format puts
 * what the file held into one common form, settle decides the mode and fills in types, labels and
 * ids, and networkOf turns the result into node sets and graphs. On writing, the node ids become
 * labels, and types, labels and ids are left out where settle would restore them. The two
 * directions therefore share the default types and the rule for numbered nodes, and a change to
 * one needs the same change in the other.
 */
#include "formats/graph_file_network.h"

#include <cassert>
#include <ostream>

#include "base/atomic_file.h"
#include "base/nsp_exception.h"
#include "base/text.h"
#include "formats/dl_parser.h"
#include "formats/matrix_parser.h"
#include "formats/ucinet_parser.h"
#include "table/tokenizer.h"

namespace {

constexpr std::string_view kDefaultType = "agent";
// The column class of a two-mode graph whose file names none: rows of
// actors by columns of the events they attend is the classic two-mode data.
constexpr std::string_view kDefaultColumnType = "event";

using CMatrix = SparseMatrixT<CGraph::Edge>;

// What a single-graph file held, whatever its format.
struct CFileGraphs {
  std::vector<CGraph> graphs;
  std::int32_t rowCount = 0;
  std::int32_t columnCount = 0;
  std::vector<std::string> rowLabels;
  std::vector<std::string> columnLabels;
  std::string rowType;  // empty where the file names none
  std::string columnType;
};

// Any type but CSV is read as raw, so the caller has to choose between them first. No types are
// set, which leaves the mode to the sizes and labels.
CFileGraphs readMatrixFile(const std::string& fileName, GraphFileType fileType) {
  CFileGraphs read;
  CTokenizer tokenizer(fileName);
  CGraph graph;
  if (fileType == GRAPH_FILE_CSV) {
    CGraphParserCSV<CGraph> parser;
    parser.readGraph(tokenizer, graph);
    read.rowLabels = std::move(parser.rowLabels);
    read.columnLabels = std::move(parser.columnLabels);
  } else {
    CGraphParserRaw<CGraph> parser;
    parser.readGraph(tokenizer, graph);
    read.rowLabels = std::move(parser.rowLabels);
    read.columnLabels = std::move(parser.columnLabels);
  }
  // The sizes must be taken before the graph is moved away.
  read.rowCount = graph.rowCount();
  read.columnCount = graph.columnCount();
  read.graphs.push_back(std::move(graph));
  return read;
}

CFileGraphs readDlFile(const std::string& fileName) {
  CGraphParserDL parser;
  parser.parseFile(fileName, CGraphDescriptor());
  CFileGraphs read;
  const DlHeader& header = parser.header();
  read.rowCount = header.rowCount;
  read.columnCount = header.columnCount;
  read.rowLabels = header.rowLabels;
  read.columnLabels = header.columnLabels;
  read.rowType = header.rowType;
  read.columnType = header.columnType;
  // A file that declares no matrix keeps its sizes but passes on no graph, and settle then stops
  // early.
  if (header.matrixCount != 0) read.graphs = std::move(parser.graphs());
  return read;
}

// As with matrix files, the types stay empty and isOneMode goes by the sizes and labels.
CFileGraphs readUcinetFile(const std::string& fileName) {
  CGraphParserUcinet<CGraph> parser;
  parser.parseFile(fileName, CGraphDescriptor());
  CFileGraphs read;
  read.rowCount = parser.header.rowCount;
  read.columnCount = parser.header.columnCount;
  read.rowLabels = std::move(parser.header.rowLabels);
  read.columnLabels = std::move(parser.header.columnLabels);
  read.graphs = std::move(parser.graphs);
  return read;
}

// Whether the file's graphs join one node set to itself.
bool isOneMode(const CFileGraphs& read) {
  // Two given types settle the matter whatever the sizes are. With one or none the shape decides,
  // so a 3 by 3 matrix without labels is one-mode.
  if (!read.rowType.empty() && !read.columnType.empty()) return typeEquals(read.rowType, read.columnType);
  if (read.rowCount != read.columnCount) return false;
  // Labels on one side only are no sign of a second node set; only two lists that differ are.
  return read.rowLabels.empty() || read.columnLabels.empty() || read.rowLabels == read.columnLabels;
}

// `labels` made one per node: nodes without a label take their number; none
// at all when every node has just its number.
std::vector<std::string> completeLabels(std::vector<std::string> labels, std::int32_t count) {
  if (labels.empty()) return labels;
  // Labels beyond the node count are dropped. With a count of 3, the labels "a", "", "c", "d"
  // become "a", "2", "c".
  labels.resize(std::min(labels.size(), static_cast<std::size_t>(count)));
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i].empty()) labels[i] = intToText(static_cast<std::int64_t>(i) + 1);
  }
  // A list that is too short is filled up with numbers: with a count of 3, the single label "a"
  // becomes "a", "2", "3".
  for (auto i = static_cast<std::int64_t>(labels.size()); i < count; ++i) labels.push_back(intToText(i + 1));
  // The first label that is not its own number keeps the whole list. Labels "1", "" with a count
  // of 3 have become "1", "2", "3" by now, so the result is empty, the same as for a file without
  // labels.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i] != intToText(static_cast<std::int64_t>(i) + 1)) return labels;
  }
  return {};
}

CGraphFileContent settle(CFileGraphs read) {
  CGraphFileContent content;
  content.rowCount = read.rowCount;
  content.columnCount = read.columnCount;
  // Without graphs only the sizes are passed on; no types or labels are worked out, and oneMode
  // keeps its default.
  if (read.graphs.empty()) return content;
  content.oneMode = isOneMode(read);
  std::string rowType = read.rowType;
  std::string columnType = read.columnType;
  if (content.oneMode) {
    // In a one-mode graph a single given type serves both sides, and the default is used only when
    // there is none.
    if (rowType.empty()) rowType = columnType.empty() ? std::string(kDefaultType) : columnType;
    if (columnType.empty()) columnType = rowType;
    // Either side's labels will do, since both name the same nodes; the row labels are preferred.
    content.rowLabels = completeLabels(read.rowLabels.empty() ? read.columnLabels : read.rowLabels, read.rowCount);
    content.columnLabels = content.rowLabels;
  } else {
    // The missing type must differ from the given one, or the graph would turn one-mode. A column
    // type of "agent" makes the rows "event"; with no types at all the result is agent by event.
    if (rowType.empty()) rowType = typeEquals(columnType, kDefaultType) ? kDefaultColumnType : kDefaultType;
    // The row type is filled in by now, so this covers the other half: rows of type "event" get
    // columns of type "agent".
    if (columnType.empty()) columnType = typeEquals(rowType, kDefaultColumnType) ? kDefaultType : kDefaultColumnType;
    content.rowLabels = completeLabels(read.rowLabels, read.rowCount);
    content.columnLabels = completeLabels(read.columnLabels, read.columnCount);
  }
  const bool several = read.graphs.size() > 1;
  for (std::size_t k = 0; k < read.graphs.size(); ++k) {
    CGraph& graph = read.graphs[k];
    std::string id = graph.descriptor.id;
    // Graphs without a label in a file of several take their place, counted from 1, so that they
    // can be told apart. A lone one stays empty here and gets its default below.
    if (id.empty() && several) id = intToText(static_cast<std::int64_t>(k) + 1);
    graph.descriptor = CGraphDescriptor(rowType, columnType, id);
    // The default id is made from the descriptor, so the types must be in place first.
    if (graph.descriptor.id.empty()) graph.descriptor.id = graph.descriptor.shortText();
  }
  content.graphs = std::move(read.graphs);
  return content;
}

void nameNodes(CNodeSet& set, const std::vector<std::string>& labels) {
  // The position in the list is the node's index. An empty list leaves the set's ids as they are.
  for (std::size_t i = 0; i < labels.size(); ++i) set.setNodeId(static_cast<std::int32_t>(i), labels[i]);
}

// The ids of a set as labels; none when they are the numbers 1..n that a
// reader gives nodes without labels anyway.
std::vector<std::string> labelsOf(const CNodeSet& set) {
  std::vector<std::string> labels;
  bool numbered = true;
  labels.reserve(static_cast<std::size_t>(set.nodeCount()));
  for (std::int32_t i = 0; i < set.nodeCount(); ++i) {
    labels.emplace_back(set.node(i).id());
    // Once one id differs from its number the comparison is skipped for the rest, since the labels
    // will be kept anyway.
    if (numbered && labels.back() != intToText(std::int64_t{i} + 1)) numbered = false;
  }
  if (numbered) labels.clear();
  return labels;
}

// A matrix file's label, quoted when it holds the delimiter or a quote.
std::vector<std::string> quotedFor(std::vector<std::string> labels, char delimiter) {
  for (std::string& label : labels) {
    // Line breaks and empty labels are quoted as well, so an empty label still shows as a pair of
    // quotes in its cell.
    if (label.empty() || label.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string::npos) {
      label = '"' + label + '"';
    }
  }
  return labels;
}

// Writes a text file through a temporary beside it, renamed over `fileName`
// once complete.
template <typename Write>
void writeThrough(const std::string& fileName, Write&& write) {
  CAtomicFile file(fileName);
  if (!file.stream().good()) throw nsp_exception("Could not open file for writing: " + fileName);
  write(file.stream());
  file.commit();
}

template <typename Parser>
void writeMatrixFile(const CGraph& graph, const std::vector<std::string>& rowLabels,
                     const std::vector<std::string>& columnLabels, const std::string& fileName) {
  Parser parser;
  // The delimiter comes from the parser that will write the file, so the quoting fits each format
  // without a separate setting here.
  parser.rowLabels = quotedFor(rowLabels, parser.delimiter);
  parser.columnLabels = quotedFor(columnLabels, parser.delimiter);
  writeThrough(fileName, [&](std::ostream& out) { parser.writeGraph(out, graph); });
}

}  // namespace

CGraphFileContent readGraphFileContent(const std::string& fileName, GraphFileType fileType) {
  if (fileName.empty()) throw nsp_exception("No filename specified.");
  switch (fileType) {
    case GRAPH_FILE_RAW:
    case GRAPH_FILE_CSV: return settle(readMatrixFile(fileName, fileType));
    case GRAPH_FILE_DL: return settle(readDlFile(fileName));
    case GRAPH_FILE_UCINET: return settle(readUcinetFile(fileName));
  }
  // Reached only by a value outside the cases above.
  throw nsp_exception("Invalid file type.");
}

// Takes the content by value because the graphs' data are moved out of it and not copied.
CNetwork networkOf(CGraphFileContent content) {
  CNetwork network;
  // Without graphs there are no types to make node sets from, so the network stays empty even if
  // the file gave sizes.
  if (content.graphs.empty()) return network;
  // settle gives every graph the same two types, so the first one's stand for all.
  const CGraphDescriptor& first = content.graphs.front().descriptor;
  nameNodes(network.addNodeSet(first.source, content.rowCount), content.rowLabels);
  // A one-mode graph joins its set to itself, so no second set is added.
  if (!content.oneMode) nameNodes(network.addNodeSet(first.target, content.columnCount), content.columnLabels);
  for (CGraph& file : content.graphs) {
    CGraph& graph = network.addGraph(file.descriptor, content.rowCount, content.columnCount);
    graph.properties = std::move(file.properties);
    graph.measures = std::move(file.measures);
    // Only the matrix part is moved, through the base class; the descriptor of the network's own
    // graph is left as addGraph made it.
    static_cast<CMatrix&>(graph) = std::move(static_cast<CMatrix&>(file));
  }
  return network;
}

CNetwork readGraphFileNetwork(const std::string& fileName, GraphFileType fileType) {
  return networkOf(readGraphFileContent(fileName, fileType));
}

void writeGraphFile(const std::vector<const CGraph*>& graphs, const std::vector<std::string>& rowLabels,
                    const std::vector<std::string>& columnLabels, const std::string& fileName,
                    GraphFileType fileType) {
  if (fileName.empty()) throw nsp_exception("No filename specified.");
  // The caller must pass at least one graph. The first gives the mode, sizes and types for the
  // whole file, so the others have to match it.
  assert(!graphs.empty());
  const CGraph& first = *graphs.front();
  const bool oneMode = first.descriptor.isOneMode();
  std::vector<std::string> graphLabels;
  // A lone graph with its default id gets no label, as reading gives that id back. With several
  // graphs all are labelled, default ids included, so that labels and matrices stay in step.
  if (graphs.size() > 1 || first.descriptor.id != first.descriptor.shortText()) {
    for (const CGraph* graph : graphs) graphLabels.push_back(graph->descriptor.id);
  }

  switch (fileType) {
    case GRAPH_FILE_RAW:
    case GRAPH_FILE_CSV:
      if (graphs.size() != 1) throw nsp_exception("A raw or CSV file holds one graph.");
      if (fileType == GRAPH_FILE_CSV) return writeMatrixFile<CGraphParserCSV<CGraph>>(first, rowLabels, columnLabels, fileName);
      return writeMatrixFile<CGraphParserRaw<CGraph>>(first, rowLabels, columnLabels, fileName);
    case GRAPH_FILE_DL: {
      // matrixCount is left alone, because writeInterchange counts the graphs it is given.
      DlHeader header;
      header.format = oneMode ? DlFormat::EDGELIST1 : DlFormat::EDGELIST2;
      header.rowCount = first.rowCount();
      header.columnCount = first.columnCount();
      header.rowLabels = rowLabels;
      if (!oneMode) header.columnLabels = columnLabels;
      header.matrixLabels = graphLabels;
      // The types go in an extended header only where a reader would not
      // give them back by itself; most other readers do not know it.
      const std::string& rowType = first.descriptor.source.type;
      const std::string& columnType = first.descriptor.target.type;
      // These are the types settle fills in for a file that names none. Agent by event is left
      // out, while event by agent must be written, or it would come back the other way round.
      const bool defaultTypes = oneMode ? typeEquals(rowType, kDefaultType)
                                        : typeEquals(rowType, kDefaultType) && typeEquals(columnType, kDefaultColumnType);
      if (!defaultTypes) {
        header.rowType = rowType;
        header.columnType = columnType;
      }
      // Capturing by reference is sound here, because the function runs before writeThrough
      // returns and the header is still alive.
      return writeThrough(fileName, [&](std::ostream& out) { CGraphParserDL::writeInterchange(header, graphs, out); });
    }
    case GRAPH_FILE_UCINET:
      return CGraphParserUcinet<CGraph>().writeFiles(fileName, graphs, rowLabels, columnLabels, graphLabels);
  }
  throw nsp_exception("Invalid file type.");
}

void writeGraphFileFromNetwork(const CNetwork& network, const std::vector<const CGraph*>& graphs,
                               const std::string& fileName, GraphFileType fileType) {
  assert(!graphs.empty());
  const CGraph& first = *graphs.front();
  const CNodeSet* rows = network.findNodeSet(first.descriptor.source);
  const CNodeSet* columns = network.findNodeSet(first.descriptor.target);
  // The labels come from the node sets, so a graph whose source or target set is not in the
  // network is refused before any file is opened.
  if (rows == nullptr || columns == nullptr) {
    throw nsp_exception("The graph " + first.descriptor.fullText() + " does not match the sizes of its node sets.");
  }
  const std::vector<std::string> rowLabels = labelsOf(*rows);
  // Both lookups give the same set for a one-mode graph, and its labels are then made only once.
  writeGraphFile(graphs, rowLabels, rows == columns ? rowLabels : labelsOf(*columns), fileName, fileType);
}
