// Load Network and Save Network on several threads give what one thread
// gives: the same file, the same network, the same message, also for files
// that fail half way.

#include <random>

#include "base/test_support.h"
#include "base/worker_pool.h"
#include "xml/dynetml_sax_reader.h"
#include "xml/dynetml_test_support.h"
#include "xml/dynetml_writer.h"

namespace {

using tabulink_testing::dynetmlOf;
using tabulink_testing::readFile;
using tabulink_testing::TempDir;
using tabulink_testing::writeFile;

constexpr unsigned kThreadCounts[] = {2, 3, 8};

// Large enough that both the writer and the reader cut it into pieces: node
// sets of tens of thousands, graphs directed, undirected and two-mode, texts
// that need escaping, properties and measures on nodes, graphs and network.
CNetwork generatedNetwork() {
  CNetwork network;
  network.id = "threads & \"pieces\"";
  std::minstd_rand random(7);
  CGraph& knows = network.addGraph(CGraphDescriptor("agent", "agent", "knows"), 30000, 30000);
  CGraph& meets = network.addGraph(CGraphDescriptor("agent", "agent", "meets"), 30000, 30000);
  meets.setUndirected(true);
  CGraph& does = network.addGraph(CGraphDescriptor("agent", "task", ""), 30000, 20000);
  for (CNodeSet& set : network.nodeSets) {
    // Ids in UTF-8, as every reader hands them on, so that the first save loads back as it was.
    for (std::int32_t i = 0; i < set.nodeCount(); i += 7)
      set.setNodeId(i, std::string(set.node(i).id()) + "<&\xC3\xA9>");
    for (std::int32_t i = 0; i < set.nodeCount(); i += 101) {
      set.node(i).setTitle("title 'of' " + std::to_string(i));
      addProperty(set.node(i).editProperties(), CAttribute("colour", CData(std::string("red"))));
      addMeasure(set.node(i).editMeasures(), CAttributeMeasure("degree", {}, CData(static_cast<double>(i) / 3)));
    }
  }
  // Edges of value 0 and -0 are edges like any other, and load back.
  constexpr float kWeights[] = {1.0f, 2.0f, 0.5f, 1234567.0f, 1e-5f, 0.0f, -0.0f};
  constexpr unsigned kWeightCount = std::size(kWeights);
  for (int e = 0; e < 70000; ++e) {
    const auto row = static_cast<std::int32_t>(random() % 30000);
    knows.setEdge(row, static_cast<std::int32_t>(random() % 30000), CGraph::Edge(kWeights[random() % kWeightCount]));
    const auto other = static_cast<std::int32_t>(random() % 30000);
    const float weight = e % 5 == 0 ? 0.0f : 2.0f;
    meets.setEdge(row, other, CGraph::Edge(weight));
    meets.setEdge(other, row, CGraph::Edge(weight));
    does.setEdge(row, static_cast<std::int32_t>(random() % 20000), CGraph::Edge(kWeights[random() % kWeightCount]));
  }
  addProperty(knows.properties, CAttribute("source", CData(std::string("survey"))));
  addMeasure(network.measures, CAttributeMeasure("density", {}, CData(0.25)));
  return network;
}

std::string savedOnThreads(const CNetwork& network, unsigned threads, const TempDir& dir) {
  CWorkerPool pool(threads);
  const std::string path = dir.file("saved-" + std::to_string(threads) + ".xml");
  CDynetmlWriter(pool).writeFile(network, path);
  return readFile(path);
}

// What a read of `path` on `threads` gives: the message of its failure (empty
// when none) and the network it left, saved on one thread.
struct CReadResult {
  std::string message;
  std::string network;
};

CReadResult readOnThreads(const std::string& path, unsigned threads) {
  CNetwork network;
  CReadResult result;
  CWorkerPool pool(threads);
  try {
    CDynetmlSaxReader(network, pool).parseFile(path);
  } catch (const nsp_exception& failure) {
    result.message = failure.what();
  }
  result.network = dynetmlOf(network);
  return result;
}

}  // namespace

TEST(DynetmlThreads, SaveAndLoadGiveTheBytesOfOneThread) {
  const TempDir dir;
  const CNetwork network = generatedNetwork();
  const std::string one = savedOnThreads(network, 1, dir);
  ASSERT_GT(one.size(), std::size_t{4} << 20);  // cut into pieces by both sides
  for (const unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    EXPECT_TRUE(savedOnThreads(network, threads, dir) == one) << "the file differs";
  }
  const std::string path = dir.file("saved-1.xml");
  const CReadResult expected = readOnThreads(path, 1);
  ASSERT_EQ(expected.message, "");
  for (const unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    const CReadResult read = readOnThreads(path, threads);
    EXPECT_EQ(read.message, "");
    EXPECT_TRUE(read.network == expected.network) << "the network differs";
  }
  // And the file a load gives back saves as the file it came from.
  const std::string crlfFree = readOnThreads(path, 8).network;
  std::string expectedText = one;
  std::erase(expectedText, '\r');
  EXPECT_TRUE(crlfFree == expectedText);

  // Bytes outside UTF-8 in the file read as their Windows-1252 characters on any thread count.
  std::string stray = one;
  for (std::size_t at = stray.find("&#x00E9;"), count = 0; at != std::string::npos && count < 50;
       at = stray.find("&#x00E9;", at + 1), ++count) {
    stray.replace(at, 8, "\xE9");
  }
  const std::string strayPath = dir.file("stray.xml");
  writeFile(strayPath, stray);
  const CReadResult strayOne = readOnThreads(strayPath, 1);
  EXPECT_EQ(strayOne.message, "");
  EXPECT_TRUE(readOnThreads(strayPath, 8).network == strayOne.network);
  EXPECT_TRUE(strayOne.network == expected.network);
}

// Files that go wrong half way, or hold what only the plain parse reads: the
// message, and the network left, are those of one thread.
TEST(DynetmlThreads, FilesThatFailHalfWayGiveTheMessageAndNetworkOfOneThread) {
  const TempDir dir;
  const std::string file = savedOnThreads(generatedNetwork(), 1, dir);
  const std::size_t edges = file.find("<edge ", file.size() / 2);
  const std::size_t lastNode = file.rfind("<node ", file.find("<networks>"));
  const std::size_t firstGraphEnd = file.find("</graph>");
  ASSERT_NE(edges, std::string::npos);
  // An edge of the file again, closed by an end tag amid empty ones.
  std::string closedEdge = file.substr(edges, file.find("/>", edges) - edges) + "></edge>\r\n";
  struct Case {
    const char* name;
    std::size_t at;
    std::string text;
  };
  const Case cases[] = {
      {"an edge to no node", edges, "<edge source=\"1\" target=\"no such node\"/>\r\n"},
      {"an edge without source", edges, "<edge target=\"1\"/>\r\n"},
      {"an unclosed quote", edges, "<edge source=\"1 target=\"2\"/>\r\n"},
      {"a stray end tag", edges, "</nodeset>\r\n"},
      {"an empty tag", edges, "<>\r\n"},
      {"a node after a graph", firstGraphEnd, "<node id=\"late\"/>\r\n"},
      {"a bad node", lastNode, "<node title=\"no id\"/>\r\n"},
      {"lone carriage returns", edges, "\r\r<unknown a=\"\r\"/>\r\r\n"},
      {"an edge with an end tag", edges, closedEdge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string broken = file;
    broken.insert(c.at, c.text);
    const std::string path = dir.file("broken.xml");
    writeFile(path, broken);
    const CReadResult expected = readOnThreads(path, 1);
    for (const unsigned threads : kThreadCounts) {
      SCOPED_TRACE(threads);
      const CReadResult read = readOnThreads(path, threads);
      EXPECT_EQ(read.message, expected.message);
      EXPECT_TRUE(read.network == expected.network) << "the network differs";
    }
  }
}
