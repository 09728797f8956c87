#include "bench/tabulink_side.h"

#include <fstream>

#include "bench/bench_report.h"
#include "bench/workloads.h"
#include "formats/dl_parser.h"
#include "model/network.h"
#include "table/table.h"
#include "table/tokenizer.h"
#include "xml/dynetml_sax_reader.h"
#include "xml/dynetml_writer.h"

namespace tabulink_bench {

struct CTabulinkSide::CState {
  CNetwork network;
};

CTabulinkSide::CTabulinkSide() : state_(std::make_unique<CState>()) {}
CTabulinkSide::~CTabulinkSide() = default;

double CTabulinkSide::addGraph(const std::string& table) {
  const double start = nowSeconds();
  CNetwork& network = state_->network;
  const CNodeSetKey agent("agent");
  CGraph* graph = network.findGraph(CGraphDescriptor(agent, agent, ""));
  if (graph == nullptr) {
    CNodeSet& set = network.addNodeSet(agent, 0);
    graph = &network.addGraph(CGraphDescriptor(agent, agent, ""), set.nodeCount(), set.nodeCount());
  }
  CNodeSet* set = network.findNodeSet(agent);
  std::ofstream log(dataDir() + "/add_graph_logfile.txt", std::ios::binary | std::ios::trunc);
  CTokenizer tokenizer(table);
  CTable::beginRowPass(tokenizer);
  std::string source;
  std::string target;
  auto nodeOf = [&](const std::string& cell) {
    std::int32_t index = set->findNode(cell);
    if (index < 0) {
      log << "Created a new agent node with id = " << cell << "\r\n";
      index = set->nodeCount();
      network.addNodes(set, 1);
      set->setNodeId(index, cell);
    }
    return index;
  };
  while (CTable::readRowCells(tokenizer, 0, 1, source, target)) {
    if (source.empty() || target.empty()) continue;
    const std::int32_t row = nodeOf(source);
    const std::int32_t column = nodeOf(target);
    log << "created edge (" << source << " , " << target << ")\r\n";
    graph->setUnitEdge(row, column);
  }
  return nowSeconds() - start;
}

double CTabulinkSide::saveNetwork(const std::string& path) {
  const double start = nowSeconds();
  CDynetmlWriter writer;
  writer.writeFile(state_->network, path);
  return nowSeconds() - start;
}

double CTabulinkSide::loadNetwork(const std::string& path) {
  const double start = nowSeconds();
  CNetwork network;
  CDynetmlSaxReader reader(network);
  reader.parseFile(path);
  state_->network = std::move(network);
  return nowSeconds() - start;
}

double CTabulinkSide::readDl(const std::string& path, std::int64_t& edges) {
  const double start = nowSeconds();
  CGraphParserDL parser;
  parser.parseFile(path, CGraphDescriptor("agent", "agent", ""));
  const double seconds = nowSeconds() - start;
  edges = 0;
  for (const CGraph& graph : parser.graphs()) edges += graph.edgeCount();
  return seconds;
}

std::int64_t CTabulinkSide::edgeCount() const {
  std::int64_t edges = 0;
  for (const CGraph& graph : state_->network.graphs) edges += graph.edgeCount();
  return edges;
}

}  // namespace tabulink_bench
