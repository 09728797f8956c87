// A CSV or raw matrix file of any bytes (the first byte picks the reader). A
// read that completes gives a graph whose edges lie inside its columns, with
// label lists that are empty or one per row or column and no stored zero.
// Saved as a bare matrix and read again it gives the same text once more
// (reading what was written loses nothing more), and the same dimensions
// wherever the matrix has cells; saved with the labels it read, it reads
// back with the same labels and edges. load() through a file gives the same graph,
// and a load that fails leaves the graph it was given as it was.

#include <sstream>

#include "base/tokenizer.h"
#include "formats/matrix_parser.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/graph_check.h"
#include "fuzz/scratch_folder.h"

namespace {

struct CRead {
  CGraph graph;
  std::vector<std::string> rowLabels;
  std::vector<std::string> columnLabels;
  std::optional<nsp_exception> failure;
};

CRead readMatrix(bool csv, std::string_view text) {
  CRead read;
  read.failure = failureOf([&] {
    CTokenizer tokenizer(CTokenizer::Text{text});
    CGraphParserT<CGraph> parser(csv ? ',' : ' ');
    parser.readGraph(tokenizer, read.graph);
    read.rowLabels = parser.rowLabels;
    read.columnLabels = parser.columnLabels;
  });
  return read;
}

std::string written(bool csv, const CGraph& graph, const std::vector<std::string>& rowLabels = {},
                    const std::vector<std::string>& columnLabels = {}) {
  std::ostringstream out;
  const auto failure = failureOf([&] {
    CGraphParserT<CGraph> parser(csv ? ',' : ' ');
    parser.rowLabels = rowLabels;
    parser.columnLabels = columnLabels;
    parser.writeGraph(out, graph);
  });
  FUZZ_CHECK_MSG(!failure, failure ? failure->message() : std::string());
  return out.str();
}

// A carriage return in a label is written as the line feed it reads back
// as, alone or before a line feed.
std::vector<std::string> asReadFrom(std::vector<std::string> labels) {
  for (std::string& label : labels) {
    std::string fed;
    for (std::size_t i = 0; i < label.size(); ++i) {
      if (label[i] == '\r' && i + 1 < label.size() && label[i + 1] == '\n') continue;
      fed += label[i] == '\r' ? '\n' : label[i];
    }
    label = std::move(fed);
  }
  return labels;
}

// The labels written beside `other`: a list left empty is numbered.
std::vector<std::string> writtenLabels(const std::vector<std::string>& labels, const std::vector<std::string>& other,
                                       std::int32_t count) {
  if (!labels.empty() || other.empty()) return labels;
  std::vector<std::string> numbered;
  for (std::int32_t i = 0; i < count; ++i) numbered.push_back(std::to_string(i + 1));
  return numbered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFuzzInput input(data, size);
  const bool csv = (input.takeByte() & 1) != 0;
  const std::string_view text = input.body();

  const CRead first = readMatrix(csv, text);
  checkGraph(first.graph);

  CGraph loaded = sentinelGraph();
  const std::string path = CScratchFolder::instance().write("matrix", text);
  const auto loadFailure = failureOf([&] { loaded.load(path, csv ? GRAPH_FILE_CSV : GRAPH_FILE_RAW); });
  FUZZ_CHECK(loadFailure.has_value() == first.failure.has_value());
  if (first.failure) {
    FUZZ_CHECK(loadFailure->message() == first.failure->message());
    checkSameEdges(loaded, sentinelGraph(), "a failed load changed the graph");
    FUZZ_CHECK(loaded.descriptor.id == "earlier");
    return 0;
  }
  checkSameEdges(loaded, first.graph, "load against readGraph");

  const CGraph& graph = first.graph;
  FUZZ_CHECK(first.rowLabels.empty() || first.rowLabels.size() == static_cast<std::size_t>(graph.rowCount()));
  FUZZ_CHECK(first.columnLabels.empty() || first.columnLabels.size() == static_cast<std::size_t>(graph.columnCount()));
  for (std::int32_t i = 0; i < graph.rowCount(); ++i) {
    for (const auto& entry : graph.row(i)) FUZZ_CHECK(entry.value != 0.0f);
  }

  const std::string once = written(csv, graph);
  const CRead again = readMatrix(csv, once);
  FUZZ_CHECK_MSG(!again.failure, "a saved matrix does not read back: " + again.failure->message());
  if (graph.rowCount() > 0 && graph.columnCount() > 0) {
    FUZZ_CHECK(again.graph.rowCount() == graph.rowCount() && again.graph.columnCount() == graph.columnCount());
  }
  FUZZ_CHECK_MSG(written(csv, again.graph) == once, "a saved matrix reads back into another matrix");

  const std::string withLabels = written(csv, graph, first.rowLabels, first.columnLabels);
  const CRead labelled = readMatrix(csv, withLabels);
  FUZZ_CHECK_MSG(!labelled.failure, "a labelled matrix does not read back: " + labelled.failure->message());
  if (graph.rowCount() > 0 && graph.columnCount() > 0) {
    checkSameEdges(labelled.graph, again.graph, "a labelled matrix reads back with other edges");
  } else if (!first.rowLabels.empty() || !first.columnLabels.empty()) {
    // Its labels keep the size of a matrix without cells.
    FUZZ_CHECK(labelled.graph.rowCount() == graph.rowCount() && labelled.graph.columnCount() == graph.columnCount());
  }
  const auto rows = asReadFrom(writtenLabels(first.rowLabels, first.columnLabels, graph.rowCount()));
  const auto columns = asReadFrom(writtenLabels(first.columnLabels, first.rowLabels, graph.columnCount()));
  FUZZ_CHECK_MSG(labelled.rowLabels == rows, "row labels read back as others");
  FUZZ_CHECK_MSG(labelled.columnLabels == columns, "column labels read back as others");
  return 0;
}
