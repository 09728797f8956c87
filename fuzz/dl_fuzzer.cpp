// A DL file of any bytes. A read that completes gives graphs of the declared
// dimensions, no more than the declared matrices, each with its edges inside
// its columns. Each graph written as DL and read back gives the same
// dimensions and, written again, the same text (reading what was written
// loses nothing more). load() agrees with parseFile, and a load that fails or
// produces no graph leaves the graph it was given as it was. No header may
// make the reader allocate beyond libFuzzer's malloc limit.

#include <sstream>

#include "base/text.h"
#include "formats/dl_parser.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/graph_check.h"
#include "fuzz/scratch_folder.h"

namespace {

constexpr std::size_t kRoundTrips = 4;  // graphs of one file written back, at most

std::string writtenDL(const CGraph& graph) {
  std::ostringstream out;
  CGraphParserDL writer;
  const auto failure = failureOf([&] { writer.writeDL(graph, out, true); });
  FUZZ_CHECK_MSG(!failure, "a graph read from DL cannot be written: " + failure->message());
  return out.str();
}

void checkRoundTrip(const CGraph& graph) {
  const std::string once = writtenDL(graph);
  const std::string path = CScratchFolder::instance().write("copy.dl", once);
  CGraphParserDL reader;
  const auto failure = failureOf([&] { reader.parseFile(path, graph.descriptor); });
  FUZZ_CHECK_MSG(!failure, "a written DL file does not read back: " + failure->message() + "\n" + once);
  FUZZ_CHECK_MSG(
      reader.graphs().size() == 1,
      "a written DL file reads back as " + intToText(static_cast<std::int64_t>(reader.graphs().size())) + " graphs");
  const CGraph& back = reader.graphs().front();
  FUZZ_CHECK(back.rowCount() == graph.rowCount() && back.columnCount() == graph.columnCount());
  FUZZ_CHECK_MSG(writtenDL(back) == once, "a written DL file reads back into another graph");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const CFuzzInput input(data, size);
  const std::string path = CScratchFolder::instance().write("graph.dl", input.body());

  CGraphParserDL parser;
  const auto failure = failureOf([&] { parser.parseFile(path, CGraphDescriptor("agent", "agent", "")); });
  const DlHeader& header = parser.header();
  const std::vector<CGraph>& graphs = parser.graphs();
  for (const CGraph& graph : graphs) {
    checkGraph(graph);
    FUZZ_CHECK(graph.rowCount() == header.rowCount && graph.columnCount() == header.columnCount);
  }
  if (!failure) {
    FUZZ_CHECK(graphs.size() <= static_cast<std::size_t>(std::max(header.matrixCount, 1)));
    for (std::size_t k = 0; k < graphs.size() && k < kRoundTrips; ++k) checkRoundTrip(graphs[k]);
  }

  CGraph loaded = sentinelGraph();
  const auto loadFailure = failureOf([&] { loaded.load(path, GRAPH_FILE_DL); });
  FUZZ_CHECK(loadFailure.has_value() == failure.has_value());
  if (failure || graphs.empty() || header.matrixCount == 0) {
    checkSameEdges(loaded, sentinelGraph(), "a load without a graph changed the graph");
    FUZZ_CHECK(loaded.descriptor.id == "earlier");
  } else {
    checkSameEdges(loaded, graphs.front(), "load against parseFile");
  }
  return 0;
}
