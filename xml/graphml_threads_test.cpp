// GraphML written and read on several threads gives what one thread gives:
// the same file, the same network, the same message, also for documents
// that fail half way or hold what only one parser reads as it must.

#include <random>
#include <sstream>

#include "base/test_support.h"
#include "base/worker_pool.h"
#include "xml/graphml_reader.h"
#include "xml/graphml_test_support.h"
#include "xml/graphml_writer.h"

using namespace tabulink_testing;

namespace {

constexpr unsigned kThreadCounts[] = {2, 3, 8};

// Large enough that the writer and the reader cut it into pieces: node sets
// of tens of thousands with ids shared between them, graphs directed,
// undirected and two-mode, texts that need escaping, edge attributes.
CNetwork generatedNetwork() {
  CNetwork network;
  network.id = "threads & \"pieces\"";
  std::minstd_rand random(11);
  CGraph& knows = network.addGraph(CGraphDescriptor("agent", "agent", "knows"), 12000, 12000);
  CGraph& meets = network.addGraph(CGraphDescriptor("agent", "agent", "meets"), 12000, 12000);
  meets.setUndirected(true);
  CGraph& does = network.addGraph(CGraphDescriptor("agent", "task", ""), 12000, 9000);
  for (CNodeSet& set : network.nodeSets) {
    for (std::int32_t i = 0; i < set.nodeCount(); i += 7)
      set.setNodeId(i, std::string(set.node(i).id()) + "<&\xC3\xA9>");
    for (std::int32_t i = 0; i < set.nodeCount(); i += 101) {
      set.node(i).setTitle("title 'of' " + std::to_string(i));
      addProperty(set.node(i).editProperties(), CAttribute("colour", CData(std::string("red"))));
    }
  }
  constexpr float kWeights[] = {1.0f, 2.0f, 0.5f, 1234567.0f, 1e-5f};
  for (int e = 0; e < 30000; ++e) {
    const auto row = static_cast<std::int32_t>(random() % 12000);
    knows.setEdge(row, static_cast<std::int32_t>(random() % 12000), CGraph::Edge(kWeights[random() % 5]));
    const auto other = static_cast<std::int32_t>(random() % 12000);
    meets.setEdge(row, other, CGraph::Edge(2.0f));
    meets.setEdge(other, row, CGraph::Edge(2.0f));
    CGraph::Edge edge(kWeights[random() % 5]);
    if (e % 50 == 0)
      addProperty(edge.mutableAttributes(), CAttribute("note", CData(std::string("n") + std::to_string(e))));
    does.setEdge(row, static_cast<std::int32_t>(random() % 9000), std::move(edge));
  }
  return network;
}

// The id of the key of `name` in a document that Tabulink wrote.
std::string keyId(const std::string& document, const std::string& name) {
  const std::size_t at = document.rfind("<key id=\"", document.find("attr.name=\"" + name + "\""));
  return document.substr(at + 9, document.find('"', at + 9) - at - 9);
}

std::string writtenOnThreads(const CNetwork& network, unsigned threads) {
  CWorkerPool pool(threads);
  std::ostringstream out;
  writeGraphml(network, out, pool);
  return out.str();
}

// What a read of `document` on `threads` gives: the message of its failure
// (empty when none) and the network it left, as DyNetML.
std::string readOnThreads(const std::string& document, unsigned threads, std::string_view graphId = {}) {
  CNetwork network;
  std::string message;
  CWorkerPool pool(threads);
  CGraphmlReadOptions options;
  options.graphId = graphId;
  options.pool = &pool;
  try {
    readGraphmlText(document, network, options);
  } catch (const nsp_exception& failure) {
    message = failure.what();
  }
  return message + "\n" + dynetmlOf(network);
}

}  // namespace

TEST(GraphmlThreads, WriteAndReadGiveTheBytesAndNetworkOfOneThread) {
  const CNetwork network = generatedNetwork();
  const std::string one = writtenOnThreads(network, 1);
  ASSERT_GT(one.size(), std::size_t{4} << 20);  // cut into pieces by both sides
  for (const unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    EXPECT_TRUE(writtenOnThreads(network, threads) == one) << "the file differs";
  }
  const std::string expected = readOnThreads(one, 1);
  ASSERT_TRUE(expected.starts_with("\n")) << expected.substr(0, 200);
  EXPECT_TRUE(expected.substr(1) == dynetmlOf(network)) << "one thread reads another network";
  for (const unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    EXPECT_TRUE(readOnThreads(one, threads) == expected) << "the network differs";
  }
  // And from a file, as convert reads it.
  const TempDir dir;
  const std::string path = dir.file("n.graphml");
  writeFile(path, one);
  for (const unsigned threads : {1U, 8U}) {
    SCOPED_TRACE(threads);
    CWorkerPool pool(threads);
    CGraphmlReadOptions options;
    options.pool = &pool;
    CNetwork back;
    readGraphmlFile(path, back, options);
    EXPECT_EQ(back.graphs.size(), 3u);
    EXPECT_EQ(back.graphs[0].edgeCount(), network.graphs[0].edgeCount());
  }
}

// Documents that go wrong half way, or hold what only one parser reads as
// it must: the message, and the network left, are those of one thread.
TEST(GraphmlThreads, DocumentsThatFailHalfWayGiveTheMessageAndNetworkOfOneThread) {
  const std::string file = writtenOnThreads(generatedNetwork(), 1);
  const std::size_t firstEdge = file.find("<edge ");
  const std::size_t middle = file.find("<edge ", file.size() / 2);
  const std::size_t late = file.find("<edge ", file.size() - file.size() / 8);
  const std::size_t graphEnd = file.rfind("</graph>");
  ASSERT_NE(late, std::string::npos);
  struct Case {
    const char* name;
    std::size_t at;
    std::string text;
  };
  const std::string someEdges = file.substr(middle - (std::size_t{3} << 20) / 2, (std::size_t{3} << 20) / 2);
  // The ends of a real edge, as the file names them: source="..." target="...".
  const std::string ends = file.substr(middle + 6, file.find('>', middle) - middle - 6);
  const std::string source = ends.substr(8, ends.find('"', 8) - 8);
  const std::string weight = keyId(file, "weight");
  const std::string note = keyId(file, "note");
  const Case cases[] = {
      {"an edge to no node", middle, "<edge source=\"" + source + "\" target=\"no such node\"/>\r\n"},
      {"an edge without source", middle, "<edge target=\"2\"/>\r\n"},
      {"an unclosed quote", middle, "<edge source=\"" + source + " target=\"3\"/>\r\n"},
      {"a weight that is no number", middle, "<edge " + ends + "><data key=\"" + weight + "\">x</data></edge>\r\n"},
      {"a stray end tag", middle, "</node>\r\n"},
      {"a node among the edges", middle, "<node id=\"late\"><data key=\"d1\">late</data></node>\r\n"},
      {"data of the graph among the edges", late, "<data key=\"" + note + "\">x</data>\r\n"},
      {"a hyperedge", late, "<hyperedge/>\r\n"},
      {"edges in a comment across pieces", middle, "<!-- " + someEdges + " -->"},
      {"edges in a CDATA section across pieces", middle,
       "<edge " + ends + "><data key=\"" + note + "\"><![CDATA[" + someEdges + "]]></data></edge>"},
      {"a second graph", graphEnd + 8, "<graph id=\"second\" edgedefault=\"directed\"><node id=\"z\"/></graph>"},
      {"an edge before the first", firstEdge, "<edge " + ends + "/>"},
      {"a parallel edge late", late, file.substr(middle, file.find("<edge ", middle + 1) - middle)},
      {"an undirected edge in a directed graph", middle, "<edge " + ends + " directed=\"false\"/>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string broken = file;
    broken.insert(c.at, c.text);
    const std::string expected = readOnThreads(broken, 1);
    const std::string read = readOnThreads(broken, 8);
    EXPECT_TRUE(read == expected) << read.substr(0, 200) << "\nexpected\n" << expected.substr(0, 200);
  }
  // A document type may declare entities the pieces could not know of.
  std::string declared = file;
  declared.insert(declared.find("<graphml"), "<!DOCTYPE graphml [<!ENTITY two \"2\">]>\r\n");
  declared.insert(declared.find("<edge ", declared.size() / 2),
                  "<edge " + ends + "><data key=\"" + weight + "\">&two;</data></edge>");
  EXPECT_TRUE(readOnThreads(declared, 8) == readOnThreads(declared, 1));
  // The graph asked for, when it is not the first.
  std::string two = file;
  two.insert(graphEnd + 8, "<graph id=\"second\" edgedefault=\"directed\"><node id=\"z\"/></graph>");
  EXPECT_TRUE(readOnThreads(two, 8, "second") == readOnThreads(two, 1, "second"));
}
