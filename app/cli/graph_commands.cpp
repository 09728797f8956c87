// tabulink convert and tabulink summary: single graphs between the graph file
// formats, and a graph's summary, with DyNetML networks as input.

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>

#include "app/cli/arguments.h"
#include "app/cli/command_line.h"
#include "app/cli/file_problem.h"
#include "app/cli/usage_error.h"
#include "formats/graph_file_names.h"
#include "formats/graph_summary.h"
#include "base/text.h"
#include "model/network.h"
#include "base/nsp_exception.h"
#include "xml/dynetml_sax_reader.h"
#include "xml/dynetml_writer.h"

namespace {

struct CGraphFileRequest {
  std::vector<std::string> files;
  std::optional<GraphFileFormat> from;
  std::optional<GraphFileFormat> to;
  std::optional<std::string> graphId;
  bool csv = false;
  bool force = false;
};

GraphFileFormat formatWord(const std::vector<std::string>& args, std::size_t& at, std::string_view option) {
  const std::string word = optionValue(args, at, option, "format");
  if (auto format = parseGraphFileFormat(word)) return *format;
  throw CUsageError("unknown format " + word + " (one of " + std::string(kGraphFileFormatWords) + ")");
}

CGraphFileRequest parseRequest(const std::vector<std::string>& args, bool allowsOutput) {
  CGraphFileRequest request;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (isOptionNamed(arg, "--from")) {
      request.from = formatWord(args, at, "--from");
    } else if (allowsOutput && isOptionNamed(arg, "--to")) {
      request.to = formatWord(args, at, "--to");
    } else if (isOptionNamed(arg, "--graph")) {
      request.graphId = optionValue(args, at, "--graph", "graph id");
    } else if (!allowsOutput && arg == "--csv") {
      request.csv = true;
    } else if (arg == "--force") {
      request.force = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw CUsageError("unknown option " + arg);
    } else {
      request.files.push_back(arg);
    }
  }
  return request;
}

GraphFileFormat formatOf(const std::optional<GraphFileFormat>& given, const std::string& file, std::string_view option) {
  if (given) return *given;
  if (auto format = graphFileFormatOfName(file)) return *format;
  throw CUsageError("cannot tell the format of " + file + " by its extension; give " + std::string(option) +
                    " FORMAT");
}

// The graph of a DyNetML network that the request names: by --graph ID, or
// the only one.
const CGraph& pickGraph(const CNetwork& network, const std::optional<std::string>& graphId, const std::string& file) {
  if (graphId) {
    for (const CGraph& graph : network.graphs) {
      if (graph.id() == *graphId) return graph;
    }
    throw CUsageError(file + " has no graph with the id " + *graphId);
  }
  if (network.graphs.size() == 1) return network.graphs.front();
  std::string ids;
  for (const CGraph& graph : network.graphs) ids += (ids.empty() ? "" : ", ") + graph.id();
  if (ids.empty()) throw nsp_exception(file + " holds no graph");
  throw CUsageError(file + " holds several graphs; pick one with --graph ID (" + ids + ")");
}

CGraph loadGraph(const std::string& file, GraphFileFormat format, const std::optional<std::string>& graphId) {
  if (format == GraphFileFormat::kDynetml) {
    CNetwork network;
    CDynetmlSaxReaderT<CNetwork>(network).parseFile(file);
    return pickGraph(network, graphId, file);
  }
  CGraph graph;
  graph.load(file, *graphFileTypeOf(format));
  // A file read to its end without a matrix (an empty file, a DL header that
  // never reaches its data, a UCINET pair of no levels) leaves the graph as it
  // was made; written out, it would be a file that reads as nothing.
  if (graph.rowCount() == 0 && graph.columnCount() == 0) throw nsp_exception(file + " holds no graph");
  return graph;
}

// A network holding `graph` alone, on numbered nodes. Graphs read from
// single-graph files rarely name their node classes: a square one then joins
// agents to agents, any other rows to columns.
CNetwork networkOf(const CGraph& graph) {
  CGraphDescriptor descriptor = graph.descriptor;
  const bool square = graph.rowCount() == graph.columnCount();
  const bool unnamed = descriptor.source.type.empty() || descriptor.target.type.empty();
  if (unnamed || (!square && descriptor.isOneMode())) {
    descriptor.source = CNodeSetKey(square ? "agent" : "row");
    descriptor.target = CNodeSetKey(square ? "agent" : "column");
  }
  CNetwork network;
  CGraph& copy = network.addGraph(descriptor, graph.rowCount(), graph.columnCount());
  copy.properties = graph.properties;
  copy.measures = graph.measures;
  copy.setUndirected(graph.undirected());
  for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
    for (const auto& entry : graph.row(row)) copy.setEdge(row, entry.column, entry.edge());
  }
  return network;
}

void saveGraph(const CGraph& graph, const std::string& file, GraphFileFormat format) {
  if (format == GraphFileFormat::kDynetml) {
    CDynetmlWriterT<CNetwork>().writeFile(networkOf(graph), file);
    return;
  }
  graph.save(file, *graphFileTypeOf(format));
}

// The least a matrix of every cell takes: one character and a delimiter a
// cell as text, four bytes a cell in a UCINET data file. Beyond a gibibyte it
// is written only when asked for with --force: a graph of a few edges on a
// million nodes would otherwise fill the disk.
constexpr std::uint64_t kLargestDenseBytes = std::uint64_t{1} << 30;

void refuseHugeMatrix(const CGraph& graph, std::uint64_t bytesPerCell, bool force) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(graph.rowCount()) *
                              static_cast<std::uint64_t>(graph.columnCount()) * bytesPerCell;
  if (force || bytes <= kLargestDenseBytes) return;
  throw nsp_exception("The matrix of " + intToText(graph.rowCount()) + " x " + intToText(graph.columnCount()) +
                      " cells would take at least " + intToText(static_cast<std::int64_t>(bytes)) +
                      " bytes, more than 1 GiB; give --force to write it all the same");
}

std::uint64_t denseBytesPerCell(GraphFileFormat format) {
  switch (format) {
    case GraphFileFormat::kRaw:
    case GraphFileFormat::kCsv: return 2;
    case GraphFileFormat::kUcinet: return 4;
    default: return 0;
  }
}

// A summary lists the edges instead of the matrix when the matrix would pass
// a screen in both directions and most of its cells would be empty.
constexpr std::int32_t kScreenRows = 50;
constexpr std::int32_t kScreenColumns = 40;

bool summarisedAsList(const CGraph& graph) {
  const auto cells = static_cast<std::uint64_t>(graph.rowCount()) * static_cast<std::uint64_t>(graph.columnCount());
  return graph.rowCount() > kScreenRows && graph.columnCount() > kScreenColumns &&
         static_cast<std::uint64_t>(graph.edgeCount()) * 4 < cells;
}

// Whether writing `out` would replace `in` (a UCINET pair is one file by
// either of its names).
bool sameFile(std::string in, std::string out, GraphFileFormat from, GraphFileFormat to) {
  if (from == GraphFileFormat::kUcinet) in = stripUcinetExtension(in);
  if (to == GraphFileFormat::kUcinet) out = stripUcinetExtension(out);
  std::error_code failed;
  if (std::filesystem::equivalent(in, out, failed)) return true;
  const std::filesystem::path a = std::filesystem::weakly_canonical(in, failed);
  if (failed) return false;
  const std::filesystem::path b = std::filesystem::weakly_canonical(out, failed);
  return !failed && a == b;
}

// The failure, and when a file could not be opened, which one and why.
int reportFailure(const nsp_exception& failure, const CConsole& console, const std::string& in,
                  const std::string& out) {
  console.err << "tabulink: " << failure.what() << "\n";
  const std::string problem = fileProblemLine(failure.what(), in, out);
  if (!problem.empty()) console.err << "tabulink: " << problem << "\n";
  return kExitFailed;
}

}  // namespace

int runConvert(const std::vector<std::string>& args, const CConsole& console) {
  const CGraphFileRequest request = parseRequest(args, true);
  if (request.files.size() != 2) throw CUsageError("convert needs IN and OUT");
  const std::string& in = request.files[0];
  const std::string& out = request.files[1];
  const GraphFileFormat from = formatOf(request.from, in, "--from");
  const GraphFileFormat to = formatOf(request.to, out, "--to");
  if (sameFile(in, out, from, to)) throw CUsageError("convert would write " + out + " over its input; give another OUT");
  try {
    const CGraph graph = loadGraph(in, from, request.graphId);
    refuseHugeMatrix(graph, denseBytesPerCell(to), request.force);
    saveGraph(graph, out, to);
    // Written to standard output, the graph keeps it to itself.
    std::ostream& account = out == "-" || out == "/dev/stdout" ? console.err : console.out;
    account << "Converted " << in << " (" << graphFileFormatWord(from) << ", " << graph.rowCount() << " x "
                << graph.columnCount() << ", " << graph.edgeCount() << " edges) to " << out << " ("
                << graphFileFormatWord(to) << ")\n";
    return kExitOk;
  } catch (const nsp_exception& failure) {
    return reportFailure(failure, console, in, out);
  }
}

int runSummary(const std::vector<std::string>& args, const CConsole& console) {
  const CGraphFileRequest request = parseRequest(args, false);
  if (request.files.size() != 1) throw CUsageError("summary needs IN");
  const std::string& in = request.files[0];
  const GraphFileFormat from = formatOf(request.from, in, "--from");
  try {
    const CGraph graph = loadGraph(in, from, request.graphId);
    if (summarisedAsList(graph)) {
      writeGraphSummary(console.out, graph, graph.rowCount(), graph.columnCount());
      writeEdgeList(console.out, graph, request.csv ? ',' : ' ');
      return kExitOk;
    }
    refuseHugeMatrix(graph, 2, request.force);
    if (request.csv) {
      graph.printCsv(console.out, true);
    } else {
      graph.printRaw(console.out, true);
    }
    return kExitOk;
  } catch (const nsp_exception& failure) {
    return reportFailure(failure, console, in, {});
  }
}
