// tabulink convert and tabulink summary. Every input becomes a network and
// every output is written from one, so that labels, node classes and every
// matrix of a file survive the way to another format; --graph picks the
// graphs of the network that a single-graph file holds or a summary shows.

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>

#include "app/cli/arguments.h"
#include "app/cli/command_line.h"
#include "app/cli/file_problem.h"
#include "app/cli/usage_error.h"
#include "app/exchange_formats.h"
#include "formats/graph_file_names.h"
#include "formats/graph_file_network.h"
#include "formats/graph_summary.h"
#include "model/network.h"
#include "base/nsp_exception.h"
#include "base/text.h"
#include "xml/dynetml_sax_reader.h"
#include "xml/dynetml_writer.h"
#include "xml/graphml_reader.h"
#include "xml/graphml_writer.h"

namespace {

// --graph all: every graph, where the output holds several.
constexpr std::string_view kAllGraphs = "all";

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

// Which graphs of a network the request names: --graph ID (its id, or its
// full text where ids repeat between node classes), #N (the N-th), all, or
// without --graph every graph.
std::vector<const CGraph*> selectGraphs(const std::vector<const CGraph*>& all,
                                        const std::optional<std::string>& graphId, const std::string& file) {
  if (!graphId || *graphId == kAllGraphs) return all;
  std::string ids;
  for (const CGraph* graph : all) ids += (ids.empty() ? "" : ", ") + graph->id();
  const std::string held = ids.empty() ? " holds no graph" : " holds the graphs " + ids;
  if (graphId->size() > 1 && (*graphId)[0] == '#') {
    const std::string_view digits = std::string_view(*graphId).substr(1);
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error == std::errc() && end == digits.data() + digits.size() && number >= 1 && number <= all.size()) {
      return {all[number - 1]};
    }
    throw CUsageError(file + " has no graph " + *graphId + "; it" + held);
  }
  std::vector<const CGraph*> chosen;
  for (const CGraph* graph : all) {
    if (graph->id() == *graphId) chosen.push_back(graph);
  }
  if (chosen.empty()) {
    for (const CGraph* graph : all) {
      if (graph->descriptor.fullText() == *graphId) chosen.push_back(graph);
    }
  }
  if (chosen.empty()) throw CUsageError(file + " has no graph with the id " + *graphId + "; it" + held);
  if (chosen.size() > 1) {
    std::string texts;
    for (const CGraph* graph : chosen) texts += (texts.empty() ? "" : ", ") + graph->descriptor.fullText();
    throw CUsageError("several graphs of " + file + " have the id " + *graphId + "; name one by its full text (" +
                      texts + ") or by #N");
  }
  return chosen;
}

// The graphs a single-graph file of `format` is written from.
std::vector<const CGraph*> graphsForFile(const std::vector<const CGraph*>& all,
                                         const std::optional<std::string>& graphId, const std::string& file,
                                         GraphFileFormat format) {
  std::vector<const CGraph*> graphs = selectGraphs(all, graphId, file);
  std::string ids;
  for (const CGraph* graph : graphs) ids += (ids.empty() ? "" : ", ") + graph->id();
  if (graphs.empty()) throw nsp_exception(file + " holds no graph");
  const bool every = graphId && *graphId == kAllGraphs;
  if (every && (format == GraphFileFormat::kRaw || format == GraphFileFormat::kCsv)) {
    throw CUsageError("--graph all: a " + std::string(graphFileFormatWord(format)) +
                      " file holds one graph; pick one with --graph ID (" + ids + ")");
  }
  if (!every && graphs.size() > 1) {
    throw CUsageError(file + " holds several graphs; pick one with --graph ID (" + ids + ")");
  }
  for (const CGraph* graph : graphs) {
    const CGraphDescriptor& first = graphs.front()->descriptor;
    if (!typeEquals(graph->descriptor.source, first.source) || !typeEquals(graph->descriptor.target, first.target)) {
      std::string pairs;
      for (const CGraph* each : graphs) pairs += (pairs.empty() ? "" : ", ") + each->descriptor.fullText();
      throw CUsageError("--graph all: the graphs of " + file + " lie between different node sets (" + pairs + "); a " +
                        std::string(graphFileFormatWord(format)) + " file's matrices share theirs");
    }
  }
  return graphs;
}

// A network of `graph` alone, with its node sets and the network's own
// identity and properties.
CNetwork networkOfGraph(const CNetwork& network, const CGraph& graph) {
  CNetwork alone;
  alone.id = network.id;
  alone.timePeriod = network.timePeriod;
  alone.properties = network.properties;
  alone.measures = network.measures;
  for (const CNodeSetKey* key : {&graph.descriptor.source, &graph.descriptor.target}) {
    const CNodeSet* set = network.findNodeSet(*key);
    if (set != nullptr && alone.findNodeSet(*key) == nullptr) alone.nodeSets.push_back(*set);
  }
  alone.graphs.push_back(graph);
  return alone;
}

bool holdsNetworks(GraphFileFormat format) {
  return format == GraphFileFormat::kDynetml || format == GraphFileFormat::kGraphml || isExchangeFormat(format);
}

// What an input holds: a network, or a single-graph file's content, made a
// network only where the output needs one, so that a file declaring a
// million nodes and two edges costs two edges on its way to another
// single-graph file. A GraphML file of several <graph> elements takes
// --graph as the one to read when one has that id; `graphId` is then used up.
class CInput {
public:
  CInput(const std::string& file, GraphFileFormat format, std::optional<std::string>& graphId) {
    switch (format) {
      case GraphFileFormat::kDynetml:
        network_.emplace();
        CDynetmlSaxReaderT<CNetwork>(*network_).parseFile(file);
        break;
      case GraphFileFormat::kGraphml: {
        network_.emplace();
        const bool asked = graphId && *graphId != kAllGraphs && !graphId->starts_with('#');
        if (readGraphmlFile(file, *network_, asked ? std::string_view(*graphId) : std::string_view()) && asked) {
          graphId.reset();
        }
        break;
      }
      default:
        if (isExchangeFormat(format)) {
          network_.emplace();
          passedOver_ = readExchangeFile(file, format, *network_).passedOver;
          break;
        }
        content_ = readGraphFileContent(file, *graphFileTypeOf(format));
        break;
    }
  }

  std::int64_t passedOver() const noexcept { return passedOver_; }

  std::vector<const CGraph*> graphs() const {
    std::vector<const CGraph*> all;
    if (network_) {
      for (const CGraph& graph : network_->graphs) all.push_back(&graph);
    } else {
      for (const CGraph& graph : content_.graphs) all.push_back(&graph);
    }
    return all;
  }

  const CNetwork& network() {
    if (!network_) network_ = networkOf(std::move(content_));
    return *network_;
  }

  void writeGraphs(const std::vector<const CGraph*>& graphs, const std::string& file, GraphFileFormat format) const {
    if (network_) {
      writeGraphFileFromNetwork(*network_, graphs, file, *graphFileTypeOf(format));
    } else {
      writeGraphFile(graphs, content_.rowLabels, content_.columnLabels, file, *graphFileTypeOf(format));
    }
  }

private:
  std::optional<CNetwork> network_;
  CGraphFileContent content_;
  std::int64_t passedOver_ = 0;
};

std::int64_t edgesOf(const std::vector<const CGraph*>& graphs) {
  std::int64_t edges = 0;
  for (const CGraph* graph : graphs) edges += graph->edgeCount();
  return edges;
}

// What was written, for the account of a convert: a whole network, or the
// graphs of a single-graph file.
std::string accountOf(const CNetwork& network) {
  std::int64_t nodes = 0;
  for (const CNodeSet& set : network.nodeSets) nodes += set.nodeCount();
  std::int64_t edges = 0;
  for (const CGraph& graph : network.graphs) edges += graph.edgeCount();
  return intToText(static_cast<std::int64_t>(network.nodeSets.size())) + " node sets, " + intToText(nodes) +
         " nodes, " + intToText(static_cast<std::int64_t>(network.graphs.size())) + " graphs, " + intToText(edges) +
         " edges";
}

std::string accountOf(const std::vector<const CGraph*>& graphs) {
  const CGraph& first = *graphs.front();
  const std::string size = intToText(first.rowCount()) + " x " + intToText(first.columnCount());
  if (graphs.size() == 1) return size + ", " + intToText(first.edgeCount()) + " edges";
  return intToText(static_cast<std::int64_t>(graphs.size())) + " graphs of " + size + ", " +
         intToText(edgesOf(graphs)) + " edges";
}

void saveNetwork(const CNetwork& network, const std::string& file, GraphFileFormat format, CLeftBehind& leftBehind) {
  if (isExchangeFormat(format)) {
    writeExchangeFile(network, file, format, leftBehind);
  } else if (format == GraphFileFormat::kGraphml) {
    writeGraphmlFile(network, file);
  } else {
    CDynetmlWriterT<CNetwork>().writeFile(network, file);
  }
}

// Turns failures of the standard library into the one failure type.
template <typename Work>
void fileWork(Work&& work) {
  try {
    work();
  } catch (const nsp_exception&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw nsp_exception("Not enough memory");
  }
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
  CGraphFileRequest request = parseRequest(args, true);
  if (request.files.size() != 2) throw CUsageError("convert needs IN and OUT");
  const std::string& in = request.files[0];
  const std::string& out = request.files[1];
  const GraphFileFormat from = formatOf(request.from, in, "--from");
  const GraphFileFormat to = formatOf(request.to, out, "--to");
  if (sameFile(in, out, from, to)) throw CUsageError("convert would write " + out + " over its input; give another OUT");
  try {
    std::string account;
    CLeftBehind leftBehind;
    std::int64_t passedOver = 0;
    fileWork([&] {
      CInput input(in, from, request.graphId);
      passedOver = input.passedOver();
      if (holdsNetworks(to)) {
        const CNetwork& network = input.network();
        const std::vector<const CGraph*> graphs = selectGraphs(input.graphs(), request.graphId, in);
        if (request.graphId && *request.graphId != kAllGraphs) {
          const CNetwork alone = networkOfGraph(network, *graphs.front());
          saveNetwork(alone, out, to, leftBehind);
          account = accountOf(alone);
        } else {
          saveNetwork(network, out, to, leftBehind);
          account = accountOf(network);
        }
      } else {
        const std::vector<const CGraph*> graphs = graphsForFile(input.graphs(), request.graphId, in, to);
        for (const CGraph* graph : graphs) refuseHugeMatrix(*graph, denseBytesPerCell(to), request.force);
        input.writeGraphs(graphs, out, to);
        account = accountOf(graphs);
      }
    });
    // Written to standard output, the graph keeps it to itself.
    std::ostream& accountOut = out == "-" || out == "/dev/stdout" ? console.err : console.out;
    accountOut << "Converted " << in << " (" << graphFileFormatWord(from) << ", " << account;
    if (passedOver > 0) accountOut << ", " << passedOver << " lines or elements passed over";
    accountOut << ") to " << out << " (" << graphFileFormatWord(to);
    if (!leftBehind.empty()) accountOut << "; left behind: " << leftBehind.text();
    accountOut << ")\n";
    return kExitOk;
  } catch (const nsp_exception& failure) {
    return reportFailure(failure, console, in, out);
  }
}

int runSummary(const std::vector<std::string>& args, const CConsole& console) {
  CGraphFileRequest request = parseRequest(args, false);
  if (request.files.size() != 1) throw CUsageError("summary needs IN");
  const std::string& in = request.files[0];
  const GraphFileFormat from = formatOf(request.from, in, "--from");
  try {
    fileWork([&] {
      const CInput input(in, from, request.graphId);
      const std::vector<const CGraph*> graphs = selectGraphs(input.graphs(), request.graphId, in);
      if (graphs.empty()) throw nsp_exception(in + " holds no graph");
      for (std::size_t k = 0; k < graphs.size(); ++k) {
        if (k > 0) console.out << "\n";
        const CGraph& graph = *graphs[k];
        if (summarisedAsList(graph)) {
          writeGraphSummary(console.out, graph, graph.rowCount(), graph.columnCount());
          writeEdgeList(console.out, graph, request.csv ? ',' : ' ');
          continue;
        }
        refuseHugeMatrix(graph, 2, request.force);
        if (request.csv) {
          graphs[k]->printCsv(console.out, true);
        } else {
          graphs[k]->printRaw(console.out, true);
        }
      }
    });
    return kExitOk;
  } catch (const nsp_exception& failure) {
    return reportFailure(failure, console, in, {});
  }
}
