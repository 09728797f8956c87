// A UCINET pair from one input: after an option byte, two bytes (little-endian)
// give the header file's length, and the rest is the data file. A read that
// completes gives one graph per level, each of the declared dimensions, with
// one label per entry of every labelled dimension; a read that fails leaves
// no graph, and load() then leaves the graph it was given as it was. Written
// again as a pair and read back, the first level's graph keeps every edge.
// No header may make the reader allocate beyond libFuzzer's malloc limit.

#include <cmath>
#include <sstream>

#include "formats/ucinet_parser.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/graph_check.h"
#include "fuzz/scratch_folder.h"

namespace {

void checkRead(const CGraphParserUcinet<CGraph>& parser) {
  const UcinetHeader& header = parser.header;
  FUZZ_CHECK(header.rowCount >= 0 && header.columnCount >= 0 && header.levelCount >= 0);
  FUZZ_CHECK(parser.graphs.size() == static_cast<std::size_t>(header.levelCount));
  if (header.columnLabelsFlag) FUZZ_CHECK(header.columnLabels.size() == static_cast<std::size_t>(header.columnCount));
  if (header.rowLabelsFlag) FUZZ_CHECK(header.rowLabels.size() == static_cast<std::size_t>(header.rowCount));
  if (header.levelLabelsFlag) FUZZ_CHECK(header.levelLabels.size() == static_cast<std::size_t>(header.levelCount));
  const bool hasCells = ucinetCellWidth(header.dataType) > 0;
  for (const CGraph& graph : parser.graphs) {
    checkGraph(graph);
    if (hasCells) FUZZ_CHECK(graph.rowCount() == header.rowCount && graph.columnCount() == header.columnCount);
    for (std::int32_t i = 0; i < graph.rowCount(); ++i) {
      for (const auto& entry : graph.row(i)) {
        FUZZ_CHECK(entry.value != 0.0f && !std::isnan(entry.value) && entry.value <= 1e37f);
      }
    }
  }
}

void checkRoundTrip(const CGraph& graph) {
  CGraphParserUcinet<CGraph> writer;
  const std::string copy = CScratchFolder::instance().path("copy");
  const auto failure = failureOf([&] { writer.writeFiles(copy, graph); });
  if (graph.rowCount() > kUcinetMaxWrittenDimension || graph.columnCount() > kUcinetMaxWrittenDimension) {
    FUZZ_CHECK_MSG(failure && failure->message().starts_with("The graph is too large for a UCINET file: "),
                   "a graph too large for the format was written");
    return;
  }
  FUZZ_CHECK_MSG(!failure, "a graph read from a pair cannot be written: " + failure->message());
  CGraphParserUcinet<CGraph> reader;
  const auto readFailure = failureOf([&] { reader.parseFile(copy, CGraphDescriptor()); });
  FUZZ_CHECK_MSG(!readFailure, "a written pair does not read back: " + readFailure->message());
  FUZZ_CHECK(reader.graphs.size() == 1);
  checkSameEdges(reader.graphs.front(), graph, "a written pair read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFuzzInput input(data, size);
  const std::uint8_t options = input.takeByte();
  const std::size_t headerLength = input.takeByte() | (static_cast<std::size_t>(input.takeByte()) << 8);
  const std::string_view body = input.body();
  const std::string_view headerBytes = body.substr(0, std::min(headerLength, body.size()));
  const std::string_view dataBytes = body.substr(headerBytes.size());

  // Upper-case extensions are found too; the pair may be named by either file or by its base.
  const CScratchFolder& scratch = CScratchFolder::instance();
  scratch.empty();
  const bool upper = (options & 1) != 0;
  scratch.write(upper ? "pair.##H" : "pair.##h", headerBytes);
  scratch.write(upper ? "pair.##D" : "pair.##d", dataBytes);
  const char* names[] = {"pair", "pair.##h", "pair.##D", "pair.##d"};
  const std::string name = scratch.path(names[(options >> 1) & 3]);

  {
    std::istringstream in{std::string(headerBytes)};
    CGraphParserUcinet<CGraph> parser;
    failureOf([&] { parser.readHeader(in, "memory"); });
  }

  CGraphParserUcinet<CGraph> parser;
  const auto failure = failureOf([&] { parser.parseFile(name, CGraphDescriptor("agent", "agent", "")); });
  if (failure) {
    FUZZ_CHECK(parser.graphs.empty());
  } else {
    checkRead(parser);
  }

  CGraph loaded = sentinelGraph();
  const auto loadFailure = failureOf([&] { loaded.load(name, GRAPH_FILE_UCINET); });
  FUZZ_CHECK(loadFailure.has_value() == failure.has_value());
  if (failure || parser.graphs.empty()) {
    checkSameEdges(loaded, sentinelGraph(), "a load without a graph changed the graph");
    FUZZ_CHECK(loaded.descriptor.id == "earlier");
    return 0;
  }
  checkSameEdges(loaded, parser.graphs.front(), "load against parseFile");
  checkRoundTrip(parser.graphs.front());
  return 0;
}
