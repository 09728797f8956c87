/*
 * Carries graphs between single-graph files and networks. On reading, a reader per format fills
 * one common record, settle then decides one-mode or two-mode and completes types, labels and ids,
 * and networkOf moves the result into node sets and graphs. On writing, labels are taken from the
 * node sets, graphs with an empty side are refused before any output, and the format's writer
 * runs. The writer's answer is a list of what the file could not hold, worked out from the graphs
 * and labels rather than from the written file.
 */
#include "formats/graph_file_network.h"

#include <cassert>
#include <ostream>

#include "base/atomic_file.h"
#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/tokenizer.h"
#include "formats/dl_parser.h"
#include "formats/matrix_parser.h"
#include "formats/quoted_label.h"
#include "formats/ucinet_parser.h"

namespace {

// Used in settle to fill in missing types and in defaultTypes to tell whether a type is lost on
// writing, so both directions change together when this does.
constexpr std::string_view kDefaultType = "agent";
// The column class of a two-mode graph whose file names none: rows of
// actors by columns of the events they attend is the classic two-mode data.
constexpr std::string_view kDefaultColumnType = "event";

using CMatrix = SparseMatrixT<CGraph::Edge>;

// What a single-graph file held, whatever its format.
struct CFileGraphs {
  // Stays empty for a file that declares no matrix; the counts below may still be set then.
  std::vector<CGraph> graphs;
  std::int32_t rowCount = 0;
  std::int32_t columnCount = 0;
  std::vector<std::string> rowLabels;
  std::vector<std::string> columnLabels;
  std::string rowType;  // empty where the file names none
  std::string columnType;
};

CFileGraphs readMatrixFile(const std::string& fileName, GraphFileType fileType) {
  CFileGraphs read;
  CTokenizer tokenizer(fileName);
  CGraph graph;
  // The two parsers are separate types with the same members, so the branches differ in the type
  // alone. Neither sets a node type here, which leaves the choice to settle.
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
  // The counts must be taken before the graph is moved into the list.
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
  // The header is read through a const reference, so the labels are copied, while the graphs
  // further down are moved out of the parser.
  read.rowLabels = header.rowLabels;
  read.columnLabels = header.columnLabels;
  read.rowType = header.rowType;
  read.columnType = header.columnType;
  // With no matrices declared the list stays empty, which settle and networkOf take as a file
  // without graphs.
  if (header.matrixCount != 0) read.graphs = std::move(parser.graphs());
  return read;
}

CFileGraphs readUcinetFile(const std::string& fileName) {
  CGraphParserUcinet<CGraph> parser;
  parser.parseFile(fileName, CGraphDescriptor());
  CFileGraphs read;
  // No types are copied from this header, so the graphs get the default ones in settle.
  read.rowCount = parser.header.rowCount;
  read.columnCount = parser.header.columnCount;
  read.rowLabels = std::move(parser.header.rowLabels);
  read.columnLabels = std::move(parser.header.columnLabels);
  read.graphs = std::move(parser.graphs);
  return read;
}

// Whether the file's graphs join one node set to itself.
bool isOneMode(const CFileGraphs& read) {
  // Types named on both sides decide alone, whatever the sizes and labels say. With one type or
  // none, the decision falls to the shape and the labels below.
  if (!read.rowType.empty() && !read.columnType.empty()) return typeEquals(read.rowType, read.columnType);
  if (read.rowCount != read.columnCount) return false;
  // Labels on one side alone do not make two sets, as they can serve for both. A 2 x 2 matrix with
  // rows x, y and columns a, b is two-mode; with rows a, b it is one-mode.
  return read.rowLabels.empty() || read.columnLabels.empty() || read.rowLabels == read.columnLabels;
}

// `labels` made one per node: nodes without a label take their number; none
// at all when every node has just its number.
std::vector<std::string> completeLabels(std::vector<std::string> labels, std::int32_t count) {
  // No labels at all already means numbered nodes, so nothing is filled in.
  if (labels.empty()) return labels;
  // Labels beyond the node count are dropped, since nameNodes later sets one id for each label and
  // must not run past the set.
  labels.resize(std::min(labels.size(), static_cast<std::size_t>(count)));
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i].empty()) labels[i] = intToText(static_cast<std::int64_t>(i) + 1);
  }
  // The missing tail is filled with numbers: x, y for three nodes becomes x, y, 3.
  for (auto i = static_cast<std::int64_t>(labels.size()); i < count; ++i) labels.push_back(intToText(i + 1));
  // One label that differs from its number keeps the whole list. An empty label followed by "2"
  // became 1, 2 above, which is plain numbering, so the list is given up.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i] != intToText(static_cast<std::int64_t>(i) + 1)) return labels;
  }
  return {};
}

// Takes the record by value because it rewrites the graphs' descriptors in place and then moves
// the graphs out. Types and labels are settled first, since all graphs of the file share them.
CGraphFileContent settle(CFileGraphs read) {
  CGraphFileContent content;
  content.rowCount = read.rowCount;
  content.columnCount = read.columnCount;
  // Without graphs there is nothing to join, so the counts are passed on and types and labels are
  // left out.
  if (read.graphs.empty()) return content;
  content.oneMode = isOneMode(read);
  std::string rowType = read.rowType;
  std::string columnType = read.columnType;
  if (content.oneMode) {
    // A type named on one side serves for both: no row type and a column type of task gives task x
    // task. With neither named, both become agent.
    if (rowType.empty()) rowType = columnType.empty() ? std::string(kDefaultType) : columnType;
    if (columnType.empty()) columnType = rowType;
    // There is one node set, so either side's labels will do; the columns' are used when the rows
    // have none.
    content.rowLabels = completeLabels(read.rowLabels.empty() ? read.columnLabels : read.rowLabels, read.rowCount);
    content.columnLabels = content.rowLabels;
  } else {
    // The filled-in type must differ from the one the file names, or a two-mode graph would get
    // the same type twice. A file naming agent for its columns therefore gets event for its rows.
    // The row type is settled first, so with neither named the next line sees agent and picks
    // event.
    if (rowType.empty()) rowType = typeEquals(columnType, kDefaultType) ? kDefaultColumnType : kDefaultType;
    if (columnType.empty()) columnType = typeEquals(rowType, kDefaultColumnType) ? kDefaultType : kDefaultColumnType;
    content.rowLabels = completeLabels(read.rowLabels, read.rowCount);
    content.columnLabels = completeLabels(read.columnLabels, read.columnCount);
  }
  const bool several = read.graphs.size() > 1;
  for (std::size_t k = 0; k < read.graphs.size(); ++k) {
    CGraph& graph = read.graphs[k];
    // Copied out because the descriptor holding it is replaced two lines further on.
    std::string id = graph.descriptor.id;
    // A number tells unlabelled graphs apart: the second of two gets the id 2. A lone graph keeps
    // an empty id here and takes its default from the descriptor below.
    if (id.empty() && several) id = intToText(static_cast<std::int64_t>(k) + 1);
    graph.descriptor = CGraphDescriptor(rowType, columnType, id);
    // The default id is built from the node classes, so it has to wait until the descriptor has
    // its types.
    if (graph.descriptor.id.empty()) graph.descriptor.id = graph.descriptor.shortText();
  }
  content.graphs = std::move(read.graphs);
  return content;
}

void nameNodes(CNodeSet& set, const std::vector<std::string>& labels) {
  // An empty list sets nothing and leaves the nodes the ids they were made with. The set must have
  // at least as many nodes as there are labels, which completeLabels sees to.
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
    // Once one id differs from its number the comparison is skipped for the rest. The ids 1, 2, x
    // keep all three labels, while 1, 2, 3 give an empty list.
    if (numbered && labels.back() != intToText(std::int64_t{i} + 1)) numbered = false;
  }
  if (numbered) labels.clear();
  return labels;
}

// Writes a text file through a temporary beside it, renamed over `fileName`
// once complete.
template <typename Write>
void writeThrough(const std::string& fileName, Write&& write) {
  CAtomicFile file(fileName);
  if (!file.stream().good()) throw nsp_exception("Could not open file for writing: " + fileName);
  // An exception from the writer leaves before commit, so a half-written text does not replace the
  // earlier file.
  write(file.stream());
  file.commit();
}

template <typename Parser>
void writeMatrixFile(const CGraph& graph, const std::vector<std::string>& rowLabels,
                     const std::vector<std::string>& columnLabels, const std::string& fileName) {
  // The reading parsers also write: labels are handed over through the same two fields that
  // readMatrixFile takes them from.
  Parser parser;
  parser.rowLabels = rowLabels;
  parser.columnLabels = columnLabels;
  writeThrough(fileName, [&](std::ostream& out) { parser.writeGraph(out, graph); });
}

std::string_view formatName(GraphFileType fileType) {
  switch (fileType) {
    case GRAPH_FILE_RAW: return "raw";
    case GRAPH_FILE_CSV: return "CSV";
    case GRAPH_FILE_DL: return "DL";
    case GRAPH_FILE_UCINET: return "UCINET";
  }
  return "graph";
}

// A file with a side of no nodes cannot be read back (a DL header of 0 rows
// is refused, a matrix of 0 rows holds no columns), so it is not written.
void refuseEmptyGraph(const CGraph& graph, GraphFileType fileType) {
  // One empty side is enough to refuse: 0 x 3 is turned down like 0 x 0.
  if (graph.rowCount() > 0 && graph.columnCount() > 0) return;
  throw nsp_exception("The graph " + graph.descriptor.id + " has " + intToText(graph.rowCount()) + " x " +
                      intToText(graph.columnCount()) + " nodes: a " + std::string(formatName(fileType)) +
                      " file holds a graph of at least one node each way; DyNetML and GraphML hold it as it is.");
}

// The node-set types a reader of the file gives its nodes where the file
// names none: agent, or agent and event.
bool defaultTypes(const CGraphDescriptor& descriptor) {
  if (descriptor.isOneMode()) return typeEquals(descriptor.source.type, kDefaultType);
  return typeEquals(descriptor.source.type, kDefaultType) && typeEquals(descriptor.target.type, kDefaultColumnType);
}

// What the file cannot hold of `graphs`: node-set types a reader would not
// give back (where `keepsTypes` is false), the direction of undirected
// graphs, and in a matrix the edges of value 0, which read as no edge.
CLeftBehind leftBehindBy(const std::vector<const CGraph*>& graphs, bool keepsTypes, bool isMatrix) {
  CLeftBehind left;
  // The first graph speaks for all, since the graphs of one file join the same two node sets.
  const CGraphDescriptor& first = graphs.front()->descriptor;
  if (!keepsTypes && !defaultTypes(first)) {
    left.add("the node-set types " + first.source.type + " x " + first.target.type);
  }
  std::int64_t undirected = 0;
  std::int64_t zeros = 0;
  for (const CGraph* graph : graphs) {
    if (graph->undirected()) ++undirected;
    // An edge list writes an edge of value 0 like any other, so the count is needed for matrices
    // alone.
    if (!isMatrix) continue;
    for (std::int32_t i = 0; i < graph->rowCount(); ++i) {
      for (const auto& entry : graph->row(i)) {
        // The loop runs over stored edges, so a cell without an edge is not counted; an edge set
        // to 0 is.
        if (entry.edge().value == 0.0f) ++zeros;
      }
    }
  }
  if (undirected > 0) {
    left.add("undirectedness (" + intToText(undirected) + (undirected == 1 ? " graph" : " graphs") +
             ", read back as directed)");
  }
  left.addCount(zeros, "edge of value 0 (a matrix holds no zero edge)",
                "edges of value 0 (a matrix holds no zero edge)");
  return left;
}

// Labels whose carriage returns the text writers write as line feeds.
void countCarriageReturns(CLeftBehind& left, const std::vector<std::string>& rowLabels,
                          const std::vector<std::string>& columnLabels, bool oneMode) {
  std::int64_t labels = 0;
  for (const std::string& label : rowLabels) labels += labelHoldsCarriageReturn(label) ? 1 : 0;
  // In a one-mode graph the column labels are the row labels again, and counting them would report
  // each label twice.
  if (!oneMode) {
    for (const std::string& label : columnLabels) labels += labelHoldsCarriageReturn(label) ? 1 : 0;
  }
  left.addCount(labels, "label with a carriage return written as a line feed",
                "labels with carriage returns written as line feeds");
}

}  // namespace

// Each format has its own reader, and all of them end in settle, so callers get the same settled
// form whatever the file was.
CGraphFileContent readGraphFileContent(const std::string& fileName, GraphFileType fileType) {
  if (fileName.empty()) throw nsp_exception("No filename specified.");
  switch (fileType) {
    case GRAPH_FILE_RAW:
    case GRAPH_FILE_CSV: return settle(readMatrixFile(fileName, fileType));
    case GRAPH_FILE_DL: return settle(readDlFile(fileName));
    case GRAPH_FILE_UCINET: return settle(readUcinetFile(fileName));
  }
  throw nsp_exception("Invalid file type.");
}

CNetwork networkOf(CGraphFileContent content) {
  CNetwork network;
  // A file without graphs gives a network without node sets too, even where the file states its
  // counts.
  if (content.graphs.empty()) return network;
  const CGraphDescriptor& first = content.graphs.front().descriptor;
  // The sets are made and named before any graph is added, with the sizes the file declares;
  // settle gave all graphs the same descriptor types, so the first one's serve.
  nameNodes(network.addNodeSet(first.source, content.rowCount), content.rowLabels);
  if (!content.oneMode) nameNodes(network.addNodeSet(first.target, content.columnCount), content.columnLabels);
  for (CGraph& file : content.graphs) {
    CGraph& graph = network.addGraph(file.descriptor, content.rowCount, content.columnCount);
    graph.properties = std::move(file.properties);
    graph.measures = std::move(file.measures);
    // Moving through the matrix base hands over the edges alone and leaves the descriptor as
    // addGraph set it. The properties and measures are not part of that base and are moved by name
    // above.
    static_cast<CMatrix&>(graph) = std::move(static_cast<CMatrix&>(file));
  }
  return network;
}

CNetwork readGraphFileNetwork(const std::string& fileName, GraphFileType fileType) {
  return networkOf(readGraphFileContent(fileName, fileType));
}

CLeftBehind writeGraphFile(const std::vector<const CGraph*>& graphs, const std::vector<std::string>& rowLabels,
                           const std::vector<std::string>& columnLabels, const std::string& fileName,
                           GraphFileType fileType) {
  if (fileName.empty()) throw nsp_exception("No filename specified.");
  // At least one graph is a precondition, checked where assertions are on; the next line already
  // reads the first graph.
  assert(!graphs.empty());
  const CGraph& first = *graphs.front();
  // Comes before any file is opened, so a refusal leaves an earlier file untouched.
  refuseEmptyGraph(first, fileType);
  const bool oneMode = first.descriptor.isOneMode();
  std::vector<std::string> graphLabels;
  // A lone graph whose id is the default goes without a label, as settle rebuilds that id on
  // reading: "agent x agent" is left out, "follows" is written.
  if (graphs.size() > 1 || first.descriptor.id != first.descriptor.shortText()) {
    for (const CGraph* graph : graphs) graphLabels.push_back(graph->descriptor.id);
  }

  switch (fileType) {
    case GRAPH_FILE_RAW:
    case GRAPH_FILE_CSV:
      // Thrown before the writer opens its output, so a file already at this name stays as it was.
      if (graphs.size() != 1) throw nsp_exception("A raw or CSV file holds one graph.");
      if (fileType == GRAPH_FILE_CSV) {
        writeMatrixFile<CGraphParserCSV<CGraph>>(first, rowLabels, columnLabels, fileName);
      } else {
        writeMatrixFile<CGraphParserRaw<CGraph>>(first, rowLabels, columnLabels, fileName);
      }
      {
        CLeftBehind left = leftBehindBy(graphs, false, true);
        countCarriageReturns(left, rowLabels, columnLabels, oneMode);
        return left;
      }
    case GRAPH_FILE_DL: {
      DlHeader header;
      header.format = oneMode ? DlFormat::EDGELIST1 : DlFormat::EDGELIST2;
      header.rowCount = first.rowCount();
      header.columnCount = first.columnCount();
      header.rowLabels = rowLabels;
      // A one-mode file has one list of labels, which stands for rows and columns.
      if (!oneMode) header.columnLabels = columnLabels;
      header.matrixLabels = graphLabels;
      // A one-mode file is one that other readers take, which refuse an
      // extended header; they take no two-mode file, so that one keeps
      // types a reader would not give back by itself.
      const bool typed = !oneMode && !defaultTypes(first.descriptor);
      if (typed) {
        header.rowType = first.descriptor.source.type;
        header.columnType = first.descriptor.target.type;
      }
      writeThrough(fileName, [&](std::ostream& out) { CGraphParserDL::writeInterchange(header, graphs, out); });
      CLeftBehind left = leftBehindBy(graphs, !oneMode, false);
      countCarriageReturns(left, rowLabels, columnLabels, oneMode);
      return left;
    }
    case GRAPH_FILE_UCINET:
      // This format is a pair of files, so its own writer handles the output instead of
      // writeThrough, which replaces a single file.
      CGraphParserUcinet<CGraph>().writeFiles(fileName, graphs, rowLabels, columnLabels, graphLabels);
      return leftBehindBy(graphs, false, true);
  }
  throw nsp_exception("Invalid file type.");
}

CLeftBehind writeGraphFileFromNetwork(const CNetwork& network, const std::vector<const CGraph*>& graphs,
                                      const std::string& fileName, GraphFileType fileType) {
  assert(!graphs.empty());
  const CGraph& first = *graphs.front();
  // The sets are looked up through the first graph, so all graphs passed must join these same two
  // sets.
  const CNodeSet* rows = network.findNodeSet(first.descriptor.source);
  const CNodeSet* columns = network.findNodeSet(first.descriptor.target);
  if (rows == nullptr || columns == nullptr) {
    throw nsp_exception("The graph " + first.descriptor.fullText() + " does not match the sizes of its node sets.");
  }
  const std::vector<std::string> rowLabels = labelsOf(*rows);
  // For a one-mode graph both lookups give the same set, and its labels are collected once and
  // used for both sides.
  return writeGraphFile(graphs, rowLabels, rows == columns ? rowLabels : labelsOf(*columns), fileName, fileType);
}
