// Inputs whose cost once grew with the square of their size, at sizes a
// factor apart: each row's time should grow by that factor, not its square.
// A tall CSV matrix (a row a line), DL block statements on a large matrix
// (bounded by the file's size), one tag of many attributes, and one node
// given many values of one property.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/bench_report.h"
#include "formats/dl_parser.h"
#include "model/attribute.h"
#include "model/graph.h"
#include "base/nsp_exception.h"
#include "xml/sax_parser.h"

namespace {

std::string tallMatrix(std::int64_t rows) {
  const std::string path = tabulink_bench::dataDir() + "/tall_" + std::to_string(rows) + ".csv";
  std::ifstream existing(path);
  if (!existing) {
    std::ofstream out(path, std::ios::binary);
    for (std::int64_t i = 0; i < rows; ++i) out << "1\n";
  }
  return path;
}

void BM_ReadTallMatrix(benchmark::State& state) {
  const std::string path = tallMatrix(state.range(0));
  for (auto _ : state) {
    CGraph graph;
    graph.load(path, GRAPH_FILE_CSV);
    benchmark::DoNotOptimize(graph.rowCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadTallMatrix)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Diagonal statements of ten bytes on a matrix of a million rows: the file
// is refused once what they set passes what its size allows.
void BM_DlDiagonalStatements(benchmark::State& state) {
  const std::string path = tabulink_bench::dataDir() + "/diagonals_" + std::to_string(state.range(0)) + ".dl";
  {
    std::ofstream out(path, std::ios::binary);
    out << "dl n=1000000 format=bm\ndata:\n";
    for (std::int64_t k = 1; k <= state.range(0); ++k) out << "d " << k << " v 1\n";
  }
  for (auto _ : state) {
    CGraphParserDL parser;
    try {
      parser.parseFile(path, CGraphDescriptor());
    } catch (const nsp_exception&) {
      // refused: the point of the larger cases
    }
    benchmark::DoNotOptimize(parser.graphs().size());
  }
}
BENCHMARK(BM_DlDiagonalStatements)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

// Attribute names in descending order, each out of order.
void BM_ManyAttributesOnOneTag(benchmark::State& state) {
  std::string tag = "node id=\"a\"";
  for (std::int64_t i = state.range(0); i > 0; --i) tag += " x" + std::to_string(i) + "=\"1\"";
  for (auto _ : state) {
    CSaxElement element;
    CSaxParser::parseTag(tag, element);
    benchmark::DoNotOptimize(element.attributes.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ManyAttributesOnOneTag)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

// As Add Attribute gives a node one value a table row.
void BM_ManyValuesOfOneProperty(benchmark::State& state) {
  for (auto _ : state) {
    CAttributeList list;
    for (std::int64_t i = 0; i < state.range(0); ++i) addProperty(list, "v", CData("v" + std::to_string(i)));
    benchmark::DoNotOptimize(list.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ManyValuesOfOneProperty)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

}  // namespace
