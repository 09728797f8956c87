// Inputs whose cost once grew with the square of their size, at sizes a
// factor apart: each row's time should grow by that factor, not its square.
// A tall CSV matrix (a row a line), DL block statements on a large matrix
// (bounded by the file's size), one tag of many attributes, one node given
// many values of one property, and networks of many graphs, node sets,
// levels, properties and measures, and GML and GEXF files of many node
// sets (each row at ten times the input should
// take at most twelve times as long).

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "base/nsp_exception.h"
#include "base/worker_pool.h"
#include "bench/bench_report.h"
#include "formats/dl_parser.h"
#include "formats/gml_reader.h"
#include "formats/graph_file_network.h"
#include "formats/ucinet_parser.h"
#include "model/attribute.h"
#include "model/graph.h"
#include "model/network.h"
#include "xml/dynetml_sax_reader.h"
#include "xml/dynetml_writer.h"
#include "xml/gexf_reader.h"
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

// A file of `stem` and `count` in the data folder, written by `write` once.
template <typename Write>
std::string generated(const std::string& stem, std::int64_t count, Write&& write) {
  const std::string path = tabulink_bench::dataDir() + "/" + stem + "_" + std::to_string(count);
  if (!std::ifstream(path)) {
    std::ofstream out(path, std::ios::binary);
    write(out, count);
  }
  return path;
}

// Small matrices, each a graph of its own, read and saved as DyNetML.
void BM_DlManyMatricesToDynetml(benchmark::State& state) {
  const std::string path = generated("matrices.dl", state.range(0), [](std::ostream& out, std::int64_t count) {
    out << "dl n=2 nm=" << count << "\nformat=fullmatrix\ndata:\n";
    for (std::int64_t k = 0; k < count; ++k) out << "0 1\n1 0\n";
  });
  const std::string target = tabulink_bench::dataDir() + "/matrices_target.xml";
  for (auto _ : state) {
    const CNetwork network = readGraphFileNetwork(path, GRAPH_FILE_DL);
    CDynetmlWriter(CWorkerPool::process()).writeFile(network, target);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DlManyMatricesToDynetml)->Arg(8000)->Arg(80000)->Unit(benchmark::kMillisecond);

// A DyNetML document: `sets` node sets of one node, whose first node holds
// `properties` properties and `measures` measures (names out of order),
// and `graphs` graphs of one edge.
void writeDynetml(std::ostream& out, std::int64_t sets, std::int64_t properties, std::int64_t measures,
                  std::int64_t graphs) {
  out << "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DynamicNetwork>\n<MetaMatrix>\n<nodes>\n";
  for (std::int64_t s = 0; s < sets; ++s) {
    out << "<nodeset type=\"t" << s << "\">\n<node id=\"a\">";
    if (s == 0 && properties > 0) {
      out << "<properties>";
      for (std::int64_t k = 0; k < properties; ++k)
        out << "<property name=\"p" << k << "\" type=\"string\" value=\"v\"/>";
      out << "</properties>";
    }
    if (s == 0 && measures > 0) {
      out << "<measures>";
      for (std::int64_t k = 0; k < measures; ++k) out << "<measure name=\"m" << k << "\" value=\"1\"/>";
      out << "</measures>";
    }
    out << "</node>\n</nodeset>\n";
  }
  out << "</nodes>\n<networks>\n";
  for (std::int64_t g = 0; g < graphs; ++g) {
    out << "<graph sourceType=\"t0\" targetType=\"t0\" id=\"g" << g
        << "\" isDirected=\"true\">\n<edge source=\"a\" target=\"a\" type=\"double\" value=\"1\"/>\n</graph>\n";
  }
  out << "</networks>\n</MetaMatrix>\n</DynamicNetwork>\n";
}

void loadDynetml(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    CNetwork network;
    CDynetmlSaxReader(network, CWorkerPool::process()).parseFile(path);
    benchmark::DoNotOptimize(network.graphs.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DynetmlManyGraphs(benchmark::State& state) {
  loadDynetml(state, generated("graphs.xml", state.range(0),
                               [](std::ostream& out, std::int64_t n) { writeDynetml(out, 1, 0, 0, n); }));
}
BENCHMARK(BM_DynetmlManyGraphs)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DynetmlManyNodeSets(benchmark::State& state) {
  loadDynetml(state, generated("nodesets.xml", state.range(0),
                               [](std::ostream& out, std::int64_t n) { writeDynetml(out, n, 0, 0, 1); }));
}
BENCHMARK(BM_DynetmlManyNodeSets)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_DynetmlManyProperties(benchmark::State& state) {
  loadDynetml(state, generated("properties.xml", state.range(0),
                               [](std::ostream& out, std::int64_t n) { writeDynetml(out, 1, n, 0, 1); }));
}
BENCHMARK(BM_DynetmlManyProperties)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DynetmlManyMeasures(benchmark::State& state) {
  loadDynetml(state, generated("measures.xml", state.range(0),
                               [](std::ostream& out, std::int64_t n) { writeDynetml(out, 1, 0, n, 1); }));
}
BENCHMARK(BM_DynetmlManyMeasures)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// GML and GEXF files of `sets` node sets of one node each, and one edge.
void writeGmlNodeSets(std::ostream& out, std::int64_t sets) {
  out << "graph [\n";
  for (std::int64_t s = 0; s < sets; ++s) out << "  node [ id " << s << " type \"t" << s << "\" ]\n";
  out << "  edge [ source 0 target 0 ]\n";
  out << "]\n";
}

void writeGexfNodeSets(std::ostream& out, std::int64_t sets) {
  out << "<gexf><graph><attributes class=\"node\"><attribute id=\"0\" title=\"type\"/></attributes><nodes>\n";
  for (std::int64_t s = 0; s < sets; ++s) {
    out << "<node id=\"" << s << "\"><attvalues><attvalue for=\"0\" value=\"t" << s << "\"/></attvalues></node>\n";
  }
  out << "</nodes><edges><edge source=\"0\" target=\"0\"/></edges></graph></gexf>\n";
}

template <typename Read>
void loadNodeSets(benchmark::State& state, const std::string& path, Read&& read) {
  for (auto _ : state) {
    CNetwork network;
    read(path, network);
    benchmark::DoNotOptimize(network.nodeSets.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GmlManyNodeSets(benchmark::State& state) {
  loadNodeSets(state, generated("nodesets.gml", state.range(0), writeGmlNodeSets), readGmlFile);
}
BENCHMARK(BM_GmlManyNodeSets)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_GexfManyNodeSets(benchmark::State& state) {
  loadNodeSets(state, generated("nodesets.gexf", state.range(0), writeGexfNodeSets), readGexfFile);
}
BENCHMARK(BM_GexfManyNodeSets)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A UCINET pair of many levels, each a graph of its own.
void BM_UcinetManyLevels(benchmark::State& state) {
  const std::string base = tabulink_bench::dataDir() + "/levels_" + std::to_string(state.range(0));
  {
    CGraph graph;
    graph.resize(2, 2);
    graph.setUnitEdge(0, 1);
    const std::vector<const CGraph*> levels(static_cast<std::size_t>(state.range(0)), &graph);
    std::vector<std::string> labels;
    for (std::int64_t k = 0; k < state.range(0); ++k) labels.push_back("l" + std::to_string(k));
    CGraphParserUcinet<CGraph>().writeFiles(base, levels, {}, {}, labels);
  }
  for (auto _ : state) {
    const CNetwork network = readGraphFileNetwork(base + ".##h", GRAPH_FILE_UCINET);
    benchmark::DoNotOptimize(network.graphs.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UcinetManyLevels)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

// As two Add Attribute steps give one node a value a table row each, the
// second property's name before the first's.
void BM_TwoPropertiesOnOneNode(benchmark::State& state) {
  for (auto _ : state) {
    CAttributeList list;
    for (const char* name : {"w", "b"}) {
      for (std::int64_t i = 0; i < state.range(0); ++i) addProperty(list, name, CData("v" + std::to_string(i)));
    }
    benchmark::DoNotOptimize(list.front().name);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TwoPropertiesOnOneNode)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
