// tabulink convert and tabulink summary. Every input becomes a network and
// every output is written from one, so that labels, node classes and every
// matrix of a file survive the way to another format; --graph picks the
// graphs of the network that a single-graph file holds or a summary shows.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <span>

#include "app/cli/arguments.h"
#include "app/cli/command_line.h"
#include "app/cli/file_problem.h"
#include "app/cli/nearest_name.h"
#include "app/cli/standard_input.h"
#include "app/cli/usage_error.h"
#include "app/edge_batch.h"
#include "app/exchange_formats.h"
#include "app/network_overview_text.h"
#include "app/picture/network_picture.h"
#include "base/atomic_file.h"
#include "base/message_excerpt.h"
#include "base/nsp_exception.h"
#include "base/stream_budget.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "formats/edge_table_format.h"
#include "formats/graph_file_names.h"
#include "formats/graph_file_network.h"
#include "formats/graph_summary.h"
#include "model/graph_mirror.h"
#include "model/network.h"
#include "model/network_overview.h"
#include "xml/dynetml_sax_reader.h"
#include "xml/dynetml_writer.h"
#include "xml/graphml_reader.h"
#include "xml/graphml_writer.h"
#include "xml/xml_text.h"

namespace {

// --graph all: every graph, where the output holds several.
constexpr std::string_view kAllGraphs = "all";

// The options of each command, for its parser, its did-you-mean and the
// tests that hold help and completion to them. draw reads -o and --layout
// itself.
constexpr std::string_view kConvertOptions[] = {"--from",  "--to",      "--graph",      "--force",
                                                "--nodes", "--dialect", "--duplicates", "--max-input-bytes"};
constexpr std::string_view kSummaryOptions[] = {"--from",  "--graph", "--csv",
                                                "--force", "--nodes", "--max-input-bytes"};
constexpr std::string_view kInfoOptions[] = {"--from", "--graph", "--json", "--nodes", "--max-input-bytes"};
constexpr std::string_view kDrawOptions[] = {"-o", "--layout", "--from", "--graph", "--nodes", "--max-input-bytes"};

struct CGraphFileRequest {
  std::vector<std::string> files;
  std::optional<GraphFileFormat> from;
  std::optional<GraphFileFormat> to;
  std::optional<std::string> graphId;
  // How a GraphML input's parallel edges are combined.
  DuplicatePolicy duplicates = DuplicatePolicy::Sum;
  bool csv = false;
  bool json = false;
  bool force = false;
  // The node table of edge tables, and the headers' dialect of those written.
  CExchangeOptions tables;
  bool dialectGiven = false;
  std::optional<std::uint64_t> maxInputBytes;
};

GraphFileFormat formatWord(const std::vector<std::string>& args, std::size_t& at, std::string_view option) {
  const std::string word = optionValue(args, at, option, "format");
  if (auto format = parseGraphFileFormat(word)) return *format;
  throw CUsageError("unknown format " + word + " (one of " + std::string(kGraphFileFormatWords) + ")");
}

bool takes(std::span<const std::string_view> options, std::string_view name) {
  return std::ranges::find(options, name) != options.end();
}

// Reads the options of a command that takes `options` (all of them flags or
// options with a value that this parser knows); any other is a usage error.
CGraphFileRequest parseRequest(const std::vector<std::string>& args, std::span<const std::string_view> options) {
  CGraphFileRequest request;
  const auto named = [&](const std::string& arg, std::string_view name) {
    return takes(options, name) && isOptionNamed(arg, name);
  };
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (named(arg, "--from")) {
      request.from = formatWord(args, at, "--from");
    } else if (named(arg, "--to")) {
      request.to = formatWord(args, at, "--to");
    } else if (named(arg, "--graph")) {
      request.graphId = optionValue(args, at, "--graph", "graph id");
    } else if (named(arg, "--nodes")) {
      request.tables.nodesPath = optionValue(args, at, "--nodes", "file name");
    } else if (named(arg, "--dialect")) {
      const std::string word = optionValue(args, at, "--dialect", "dialect");
      const std::optional<EdgeTableDialect> dialect = parseEdgeTableDialect(word);
      if (!dialect) {
        throw CUsageError("unknown dialect " + word + " (one of " + std::string(kEdgeTableDialectWords) + ")");
      }
      request.tables.dialect = *dialect;
      request.dialectGiven = true;
    } else if (named(arg, "--duplicates")) {
      const std::string word = optionValue(args, at, "--duplicates", "duplicate policy");
      const auto policy = std::find_if(std::begin(kDuplicatePolicyWords), std::end(kDuplicatePolicyWords),
                                       [&](const auto& each) { return equalsNoCase(each.first, word); });
      if (policy == std::end(kDuplicatePolicyWords)) {
        throw CUsageError("--duplicates " + word + ": unknown policy; the policies are last, first, count, sum, max");
      }
      request.duplicates = policy->second;
    } else if (takes(options, "--csv") && arg == "--csv") {
      request.csv = true;
    } else if (takes(options, "--json") && arg == "--json") {
      request.json = true;
    } else if (takes(options, "--force") && arg == "--force") {
      request.force = true;
    } else if (named(arg, "--max-input-bytes")) {
      request.maxInputBytes = maxInputBytes(optionValue(args, at, "--max-input-bytes", "byte count"));
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw CUsageError("unknown option " + arg + didYouMean(arg, options));
    } else {
      request.files.push_back(arg);
    }
  }
  // The limit holds for the command that parses it, and no other.
  setStreamByteLimit(request.maxInputBytes);
  return request;
}

constexpr std::string_view kStandardStream = "-";

// How messages name a file given on the command line.
std::string fileName(const std::string& file) { return file == kStandardStream ? std::string("standard input") : file; }

// The format standard input's content shows: XML by its first element, DL by
// its first word; a raw or CSV matrix is told by --from alone.
std::optional<GraphFileFormat> formatOfContent(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  head = trimmedView(head, " \t\r\n");
  if (head.starts_with('<')) return isGraphmlText(head) ? GraphFileFormat::kGraphml : GraphFileFormat::kDynetml;
  if (head.size() > 2 && equalsNoCase(head.substr(0, 2), "dl") &&
      (head[2] == ' ' || head[2] == '\t' || head[2] == '\r' || head[2] == '\n')) {
    return GraphFileFormat::kDl;
  }
  return std::nullopt;
}

GraphFileFormat formatOf(const std::optional<GraphFileFormat>& given, const std::string& file,
                         std::string_view option) {
  if (given) return *given;
  if (file == kStandardStream) {
    throw CUsageError("give " + std::string(option) + " FORMAT for " +
                      (option == "--to" ? "standard output" : "standard input"));
  }
  if (auto format = graphFileFormatOfName(file)) return *format;
  throw CUsageError("cannot tell the format of " + file + " by its extension; give " + std::string(option) + " FORMAT");
}

// Which graphs of a network the request names: --graph ID (its id, or its
// full text where ids repeat between node classes), #N (the N-th), all, or
// without --graph every graph.
std::vector<const CGraph*> selectGraphs(const std::vector<const CGraph*>& all,
                                        const std::optional<std::string>& graphId, const std::string& file) {
  if (!graphId || *graphId == kAllGraphs) return all;
  std::vector<std::string> ids;
  for (const CGraph* graph : all) ids.push_back(graph->id());
  const std::string held = ids.empty() ? " holds no graph" : " holds the graphs " + messageList(ids);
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
    std::vector<std::string> texts;
    for (const CGraph* graph : chosen) texts.push_back(graph->descriptor.fullText());
    throw CUsageError("several graphs of " + file + " have the id " + *graphId + "; name one by its full text (" +
                      messageList(texts) + ") or by #N");
  }
  return chosen;
}

// The graphs a single-graph file of `format` is written from.
std::vector<const CGraph*> graphsForFile(const std::vector<const CGraph*>& all,
                                         const std::optional<std::string>& graphId, const std::string& file,
                                         GraphFileFormat format) {
  std::vector<const CGraph*> graphs = selectGraphs(all, graphId, file);
  std::vector<std::string> idList;
  for (const CGraph* graph : graphs) idList.push_back(graph->id());
  const std::string ids = messageList(idList);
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
      std::vector<std::string> pairs;
      for (const CGraph* each : graphs) pairs.push_back(each->descriptor.fullText());
      throw CUsageError("--graph all: the graphs of " + file + " lie between different node sets (" +
                        messageList(pairs) + "); a " + std::string(graphFileFormatWord(format)) +
                        " file's matrices share theirs");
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
  CInput(const std::string& file, GraphFileFormat format, std::optional<std::string>& graphId,
         DuplicatePolicy duplicates, const CExchangeOptions& tables, CWorkerPool& pool) {
    switch (format) {
      case GraphFileFormat::kDynetml:
        network_.emplace();
        CDynetmlSaxReaderT<CNetwork>(*network_, pool).parseFile(file);
        break;
      case GraphFileFormat::kGraphml: {
        network_.emplace();
        const bool asked = graphId && *graphId != kAllGraphs && !graphId->starts_with('#');
        CGraphmlReadOptions options;
        if (asked) options.graphId = *graphId;
        options.combine = combineFor(duplicates);
        options.countEdges = duplicates == DuplicatePolicy::Count;
        options.pool = &pool;
        const CGraphmlReadReport report = readGraphmlFile(file, *network_, options);
        account_ = graphmlReportText(report, duplicatePolicyWord(duplicates));
        if (!report.graphsLeftOut.empty()) account_ += "; pick one with --graph ID";
        if (report.matched && asked) graphId.reset();
        break;
      }
      default:
        if (isExchangeFormat(format)) {
          network_.emplace();
          passedOver_ = readExchangeFile(file, format, *network_, tables).passedOver;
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

  // What reading the input did beyond the network, each part starting "; ".
  const std::string& account() const noexcept { return account_; }

  const CNetwork& network() {
    if (!network_) network_ = networkOf(std::move(content_));
    return *network_;
  }

  CLeftBehind writeGraphs(const std::vector<const CGraph*>& graphs, const std::string& file,
                          GraphFileFormat format) const {
    if (network_) return writeGraphFileFromNetwork(*network_, graphs, file, *graphFileTypeOf(format));
    return writeGraphFile(graphs, content_.rowLabels, content_.columnLabels, file, *graphFileTypeOf(format));
  }

private:
  std::optional<CNetwork> network_;
  CGraphFileContent content_;
  std::string account_;
  std::int64_t passedOver_ = 0;
};

std::int64_t edgesOf(const std::vector<const CGraph*>& graphs) {
  std::int64_t edges = 0;
  for (const CGraph* graph : graphs) edges += distinctEdgeCount(*graph);
  return edges;
}

// What was written, for the account of a convert: a whole network, or the
// graphs of a single-graph file.
std::string accountOf(const CNetwork& network) {
  std::int64_t nodes = 0;
  for (const CNodeSet& set : network.nodeSets) nodes += set.nodeCount();
  std::int64_t edges = 0;
  for (const CGraph& graph : network.graphs) edges += distinctEdgeCount(graph);
  return countText(static_cast<std::int64_t>(network.nodeSets.size()), "node set") + ", " + countText(nodes, "node") +
         ", " + countText(static_cast<std::int64_t>(network.graphs.size()), "graph") + ", " + countText(edges, "edge");
}

std::string accountOf(const std::vector<const CGraph*>& graphs) {
  const CGraph& first = *graphs.front();
  const std::string size = intToText(first.rowCount()) + " x " + intToText(first.columnCount());
  if (graphs.size() == 1) return size + ", " + countText(distinctEdgeCount(first), "edge");
  return countText(static_cast<std::int64_t>(graphs.size()), "graph") + " of " + size + ", " +
         countText(edgesOf(graphs), "edge");
}

void saveNetwork(const CNetwork& network, const std::string& file, GraphFileFormat format, CLeftBehind& leftBehind,
                 const CExchangeOptions& tables, CWorkerPool& pool) {
  if (isExchangeFormat(format)) {
    writeExchangeFile(network, file, format, leftBehind, tables);
  } else if (format == GraphFileFormat::kGraphml) {
    writeGraphmlFile(network, file, pool);
  } else {
    CDynetmlWriterT<CNetwork>(pool).writeFile(network, file);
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
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(graph.rowCount()) * static_cast<std::uint64_t>(graph.columnCount()) * bytesPerCell;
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
  return namesSameFile(in, out);
}

// The file of `in` a reading failure is about: for a UCINET pair the first
// of its header and data files that cannot be read.
std::string readFileOf(const std::string& in, GraphFileFormat from) {
  if (from != GraphFileFormat::kUcinet) return in;
  const std::string base = stripUcinetExtension(in);
  for (const char* extension : {".##h", ".##d"}) {
    std::string name = base + extension;
    std::string upper = name;
    upper.back() = static_cast<char>(upper.back() - 'a' + 'A');
    if (readProblem(name).empty() || readProblem(upper).empty()) continue;
    return name;
  }
  return in;
}

// The input a reader's failure is about, as messages name it: for edge
// tables the node table when the message is about it, both files when it
// may be about either.
std::string failedInputName(std::string_view message, const std::string& given, GraphFileFormat from,
                            const CExchangeOptions& tables) {
  const std::string in = fileName(given);
  if (from != GraphFileFormat::kEdges || given == kStandardStream) return in;
  const std::string nodes = tables.nodesPath.empty() ? edgeTableNodesPath(given) : tables.nodesPath;
  if (message.starts_with("Invalid node table")) return nodes;
  if (message.starts_with("Invalid edge table") || !readProblem(nodes).empty()) return in;
  return in + " or its node table " + nodes;
}

// The failure, and when a file could not be opened, which one and why. A
// reader's message names no file (the window shows it beside the file's
// name): `readName`, the input being read when it failed, comes before it.
int reportFailure(const nsp_exception& failure, const CConsole& console, const std::string& in, const std::string& out,
                  const std::string& readName) {
  const std::string_view message = failure.what();
  const std::string problem = fileProblemLine(message, in == kStandardStream ? std::string() : in, out);
  const bool named = readName.empty() || !problem.empty() || message.find(readName) != std::string_view::npos;
  console.err << "tabulink: " << (named ? std::string() : readName + ": ") << message << "\n";
  if (!problem.empty()) console.err << "tabulink: " << problem << "\n";
  return kExitFailed;
}

// A UCINET pair is two files: neither end of a pipe.
void refuseStandardUcinet(const std::string& file, GraphFileFormat format, std::string_view stream) {
  if (file == kStandardStream && format == GraphFileFormat::kUcinet) {
    throw CUsageError("a ucinet pair is two files; it cannot be " + std::string(stream));
  }
}

// The path the readers open for `in`: standard input, a pipe or a device
// held as a file of its own (taken on first use), or `in` itself.
std::string readablePath(const std::string& in, std::optional<CStandardInputFile>& input) {
  if (!readsOnlyOnce(in)) return in;
  if (!input) input.emplace(in);
  return input->path();
}

// The format of `in`: given, by its name, or for standard input by its
// content, which is read for that.
GraphFileFormat inputFormat(const std::optional<GraphFileFormat>& given, const std::string& in,
                            std::optional<CStandardInputFile>& input) {
  if (given || in != kStandardStream) return formatOf(given, in, "--from");
  input.emplace();
  if (auto format = formatOfContent(input->head())) return *format;
  throw CUsageError("cannot tell the format of standard input by its content; give --from FORMAT");
}

}  // namespace

std::span<const std::string_view> graphCommandOptions(std::string_view command) {
  if (command == "convert") return kConvertOptions;
  if (command == "summary") return kSummaryOptions;
  if (command == "info") return kInfoOptions;
  if (command == "draw") return kDrawOptions;
  return {};
}

int runConvert(const std::vector<std::string>& args, const CConsole& console) {
  CGraphFileRequest request = parseRequest(args, kConvertOptions);
  if (request.files.size() != 2) throw CUsageError("convert needs IN and OUT");
  const std::string& given = request.files[0];
  const std::string in = fileName(given);
  const std::string& out = request.files[1];
  const GraphFileFormat to = formatOf(request.to, out, "--to");
  refuseStandardUcinet(out, to, "written to standard output");
  if (request.dialectGiven && to != GraphFileFormat::kEdges) {
    throw CUsageError("--dialect is for edge tables; give --to edges");
  }
  // --nodes names the node table of the side that is edge tables: the
  // output's when both are.
  CExchangeOptions inputTables;
  CExchangeOptions outputTables = request.tables;
  if (to != GraphFileFormat::kEdges) std::swap(inputTables, outputTables);
  std::optional<CStandardInputFile> standardInput;
  GraphFileFormat from = request.from.value_or(GraphFileFormat::kRaw);
  bool reading = false;  // while IN is read: a failure is then the reader's
  if (given == kStandardStream) {
    refuseStandardUcinet(given, from, "read from standard input");
  } else {
    from = formatOf(request.from, given, "--from");
    if (sameFile(given, out, from, to))
      throw CUsageError("convert would write " + out + " over its input; give another OUT");
  }
  try {
    from = inputFormat(request.from, given, standardInput);
    std::string account;
    std::string note;  // what the format changed on the way
    CLeftBehind leftBehind;
    std::int64_t passedOver = 0;
    fileWork([&] {
      reading = true;
      CInput input(readablePath(given, standardInput), from, request.graphId, request.duplicates, inputTables,
                   console.work.threads());
      reading = false;
      passedOver = input.passedOver();
      if (holdsNetworks(to)) {
        const CNetwork& network = input.network();
        const std::vector<const CGraph*> graphs = selectGraphs(input.graphs(), request.graphId, in);
        if (request.graphId && *request.graphId != kAllGraphs) {
          const CNetwork alone = networkOfGraph(network, *graphs.front());
          saveNetwork(alone, out, to, leftBehind, outputTables, console.work.threads());
          account = accountOf(alone);
          note = xmlReplacementNote(alone, to == GraphFileFormat::kGraphml);
        } else {
          saveNetwork(network, out, to, leftBehind, outputTables, console.work.threads());
          account = accountOf(network);
          note = xmlReplacementNote(network, to == GraphFileFormat::kGraphml);
        }
      } else {
        const std::vector<const CGraph*> graphs = graphsForFile(input.graphs(), request.graphId, in, to);
        for (const CGraph* graph : graphs) refuseHugeMatrix(*graph, denseBytesPerCell(to), request.force);
        leftBehind = input.writeGraphs(graphs, out, to);
        account = accountOf(graphs);
      }
      account += input.account();
    });
    // Written to standard output, the graph keeps it to itself.
    std::ostream& accountOut = namesStandardOutput(out) ? console.err : console.out;
    accountOut << "Converted " << in << " (" << graphFileFormatWord(from) << ", " << account;
    if (passedOver > 0)
      accountOut << ", " << countText(passedOver, "line or element", "lines or elements") << " passed over";
    accountOut << ") to " << out << " (" << graphFileFormatWord(to) << ")" << note;
    if (!leftBehind.empty()) accountOut << "; " << graphFileFormatWord(to) << " left behind: " << leftBehind.text();
    accountOut << "\n";
    return kExitOk;
  } catch (const nsp_exception& failure) {
    return reportFailure(failure, console, readFileOf(given, from), out,
                         reading ? failedInputName(failure.what(), given, from, inputTables) : std::string());
  }
}

// The format of an input that summary, info or draw reads, as far as the
// command line tells it: standard input's is known once it is read.
GraphFileFormat givenFormat(const CGraphFileRequest& request, const std::string& given) {
  if (given != kStandardStream) return formatOf(request.from, given, "--from");
  const GraphFileFormat from = request.from.value_or(GraphFileFormat::kRaw);
  refuseStandardUcinet(given, from, "read from standard input");
  return from;
}

// Reads the one input of summary, info or draw (a file, or standard input
// for "-") and hands it to `use` with its name for messages; a failure is
// reported, naming the file, and answers kExitFailed. `written` is the file
// the command writes, if any.
template <typename Use>
int withInput(CGraphFileRequest& request, const CConsole& console, const std::string& written, Use&& use) {
  const std::string& given = request.files[0];
  const std::string in = fileName(given);
  std::optional<CStandardInputFile> standardInput;
  GraphFileFormat from = givenFormat(request, given);
  bool reading = false;  // while IN is read: a failure is then the reader's
  try {
    from = inputFormat(request.from, given, standardInput);
    fileWork([&] {
      reading = true;
      CInput input(readablePath(given, standardInput), from, request.graphId, request.duplicates, request.tables,
                   console.work.threads());
      reading = false;
      use(input, in);
    });
    return kExitOk;
  } catch (const nsp_exception& failure) {
    return reportFailure(failure, console, readFileOf(given, from), written,
                         reading ? failedInputName(failure.what(), given, from, request.tables) : std::string());
  }
}

int runSummary(const std::vector<std::string>& args, const CConsole& console) {
  CGraphFileRequest request = parseRequest(args, kSummaryOptions);
  if (request.files.size() != 1) throw CUsageError("summary needs IN");
  return withInput(request, console, {}, [&](const CInput& input, const std::string& in) {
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
}

int runInfo(const std::vector<std::string>& args, const CConsole& console) {
  if (std::ranges::find(args, "--csv") != args.end()) throw CUsageError("info writes text or --json, not --csv");
  CGraphFileRequest request = parseRequest(args, kInfoOptions);
  if (request.files.size() != 1) throw CUsageError("info needs IN");
  return withInput(request, console, {}, [&](CInput& input, const std::string& in) {
    const CNetwork& network = input.network();
    CNetworkOverview overview = overviewOf(network);
    if (request.graphId) {
      const std::vector<const CGraph*> all = input.graphs();
      const std::vector<const CGraph*> chosen = selectGraphs(all, request.graphId, in);
      std::erase_if(overview.graphs, [&](const CGraphOverview& graph) {
        return std::none_of(chosen.begin(), chosen.end(), [&](const CGraph* pick) {
          return pick->id() == graph.id && pick->descriptor.source.type == graph.sourceType &&
                 pick->descriptor.target.type == graph.targetType;
        });
      });
    }
    console.out << (request.json ? overviewJson(overview) : overviewText(overview));
  });
}

namespace {

// The nearest name `draw --layout` takes, for its usage error.
constexpr std::string_view kPictureLayouts = "sfdp, neato, fdp, circo";

void savePicture(const CPicture& picture, const std::string& path) {
  CAtomicFile file(path);
  file.stream().write(picture.bytes.data(), static_cast<std::streamsize>(picture.bytes.size()));
  file.commit();
}

}  // namespace

int runDraw(const std::vector<std::string>& args, const CConsole& console) {
  std::vector<std::string> rest;
  std::string output;
  std::string layout = "sfdp";
  for (std::size_t at = 0; at < args.size(); ++at) {
    if (isOptionNamed(args[at], "-o")) {
      output = optionValue(args, at, "-o", "picture file");
    } else if (isOptionNamed(args[at], "--layout")) {
      layout = optionValue(args, at, "--layout", "layout");
    } else {
      rest.push_back(args[at]);
    }
  }
  CGraphFileRequest request = parseRequest(rest, kDrawOptions);
  if (request.files.size() != 1) throw CUsageError("draw needs IN");
  if (output.empty()) throw CUsageError("draw needs -o FILE.svg, FILE.png or FILE.pdf");
  PictureFormat format = PictureFormat::kSvg;
  if (!pictureFormatOfName(output, format)) throw CUsageError("draw writes .svg, .png or .pdf, not " + output);
  if (!isPictureLayout(layout)) {
    throw CUsageError("unknown layout " + layout + " (one of " + std::string(kPictureLayouts) + ")");
  }
  return withInput(request, console, output, [&](CInput& input, const std::string& in) {
    const CNetwork& network = input.network();
    const std::vector<const CGraph*> graphs = selectGraphs(input.graphs(), request.graphId, in);
    if (graphs.empty()) throw nsp_exception(in + " holds no graph");
    const CPicture picture = drawNetwork(network, {graphs, layout, format});
    savePicture(picture, output);
    console.out << "Drew " << countText(picture.nodesDrawn, "node") << " and " << countText(picture.edgesDrawn, "edge")
                << " of " << in << " to " << output;
    if (picture.nodesDrawn < picture.nodesInAll) {
      console.out << " (the highest-degree nodes of the largest component, of " << picture.nodesInAll << " nodes)";
    }
    console.out << "\n";
  });
}
