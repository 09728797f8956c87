/*
 * Checks the DyNetML writer by the exact text it produces. The tests build small networks in
 * memory, write them either to a string with LF line ends or through writeFile to a temporary
 * folder with CR LF, and compare the result with literal lines. The save tests also list the
 * folder afterwards, so a leftover temporary fails them as surely as a wrong byte. Edge tests
 * further compare the written edges with distinctEdgeCount and with the GraphML writer, which must
 * agree on the mirror images left out. The helpers share no state, and each test builds its own
 * network and folder.
 */
#include "xml/dynetml_writer.h"

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "base/test_support.h"
#include "base/worker_pool.h"
#include "model/graph_mirror.h"
#include "xml/dynetml_test_support.h"
#include "xml/graphml_writer.h"

using tabulink_testing::dynetmlOf;
using tabulink_testing::readFile;
using tabulink_testing::TempDir;

namespace {

// Holds no line end of its own: lines() appends one, so the same constant serves the LF and the CR
// LF comparisons.
constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>)";

using Edge = CGraph::Edge;

// Joins lines, each followed by `lineEnd`.
std::string lines(std::initializer_list<std::string_view> texts, std::string_view lineEnd = "\n") {
  std::string out;
  for (const std::string_view text : texts) {
    out += text;
    out += lineEnd;
  }
  return out;
}

// The lines between <networks> and </networks>.
std::string graphLines(const CNetwork& network) {
  const std::string all = dynetmlOf(network);
  // The 11 skips the ten characters of the tag and its newline. The network needs at least one
  // graph: without one the writer emits "<networks/>", neither search matches, and the result is
  // meaningless.
  const std::size_t begin = all.find("<networks>\n") + 11;
  return all.substr(begin, all.find("</networks>") - begin);
}

// The example network: id net1, agents a (Alice) and b, edges a->b 1, b->a 0.5.
CNetwork exampleNetwork() {
  CNetwork network;
  network.id = "net1";
  CNodeSet& agents = network.addNodeSet(CNodeSetKey("agent"), 0);
  agents.appendNode(CNode("a"));
  agents.node(0).setTitle("Alice");
  agents.appendNode(CNode("b"));
  // The 2 by 2 size has to match the two agents above, since the writer refuses a graph whose size
  // differs from its node sets. One test breaks this on purpose.
  CGraph& graph = network.addGraph(CGraphDescriptor("agent", "agent", ""), 2, 2);
  graph.setEdge(0, 1, Edge(1.0f));
  graph.setEdge(1, 0, Edge(0.5f));
  return network;
}

// A tmpfs of `bytes` mounted on a fresh folder for the life of the object;
// mounted() is false where the tests may not mount (not root, no privilege).
class CSmallDisk {
public:
  explicit CSmallDisk(std::size_t bytes) {
    // Leaves mounted_ false, so the destructor unmounts nothing and the caller can skip its test.
    if (::geteuid() != 0) return;
    const std::string options = "size=" + std::to_string(bytes);
    // Being root may still not be enough, for instance in a container without the mount privilege,
    // so the result of the call decides and not the user id alone.
    mounted_ = ::mount("tabulink-test", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~CSmallDisk() {
    // The destructor body runs before the members are destroyed, so the tmpfs is gone before dir_
    // is. The other way round, the folder would still be a mount point while TempDir cleans up.
    if (mounted_) ::umount(dir_.path().c_str());
  }
  bool mounted() const { return mounted_; }
  // Ask mounted() first: without the mount this is an ordinary folder with no size limit, and a
  // test that waits for a full disk would prove nothing.
  const TempDir& dir() const { return dir_; }

private:
  TempDir dir_;
  bool mounted_ = false;
};

// Gives bare names without the folder and does not descend into subfolders. A directory iterator
// promises no order, so sort the result before comparing it with more than one name.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

}  // namespace

TEST(DynetmlWriter, ExampleFileByteForByte) {
  TempDir dir;
  const std::string path = dir.file("example.xml");
  CDynetmlWriter().writeFile(exampleNetwork(), path);
  EXPECT_EQ(readFile(path),
            lines({kDeclaration, "<DynamicNetwork>", "<MetaMatrix id=\"net1\">", "<nodes>", "<nodeset type=\"agent\">",
                   "<node id=\"a\" title=\"Alice\"/>", "<node id=\"b\"/>", "</nodeset>", "</nodes>", "<networks>",
                   "<graph sourceType=\"agent\" targetType=\"agent\" id=\"agent x agent\" isDirected=\"true\">",
                   "<edge source=\"a\" target=\"b\" type=\"double\" value=\"1\"/>",
                   "<edge source=\"b\" target=\"a\" type=\"double\" value=\"0.5\"/>", "</graph>", "</networks>",
                   "</MetaMatrix>", "</DynamicNetwork>"},
                  "\r\n"));
  // The document is complete under its final name, and nothing else may remain beside it after a
  // successful save.
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"example.xml"});
}

// Even with nothing to write, the nodes and networks elements appear, closed in place, while
// properties and measures are left out altogether.
TEST(DynetmlWriter, EmptyNetwork) {
  EXPECT_EQ(dynetmlOf(CNetwork()), lines({kDeclaration, "<DynamicNetwork>", "<MetaMatrix>", "<nodes/>", "<networks/>",
                                          "</MetaMatrix>", "</DynamicNetwork>"}));
}

TEST(DynetmlWriter, PropertiesMeasuresAndNames) {
  CNetwork network;
  network.id = "n";
  network.timePeriod = "2005";
  // A value that was never set is still written, as type "string" with an empty value, so the
  // property's name is not lost.
  addProperty(network.properties, "nothing", CData());
  CAttribute categorised("size", CData(2.5));
  categorised.category = "c";
  addProperty(network.properties, categorised);
  // The inputs come out in the order of the set, not the order given here: the one with id "g" is
  // written first.
  CDescriptorSet inputs{CGraphDescriptor("agent", "task", ""),
                        CGraphDescriptor(CNodeSetKey("agent", "people"), CNodeSetKey("agent"), "g")};
  addMeasure(network.measures, CAttributeMeasure("density", inputs, CData(0.25)));
  CNodeSet& agents = network.addNodeSet(CNodeSetKey("agent", "people"), 0);
  // Covers the escapes inside an attribute: markup characters become named entities, and the
  // single byte E9 becomes the numeric reference &#xE9;.
  agents.appendNode(CNode("x<&\"\xE9"));
  agents.node(0).setTitle("t'itle");
  addProperty(agents.node(0).editProperties(), "p", CData("v"));
  // Six significant digits round 1234567 to 1.23457e+006, with the exponent padded to three
  // digits.
  addMeasure(agents.node(0).editMeasures(), CAttributeMeasure("degree", {}, CData(1234567.0)));
  network.addNodeSet(CNodeSetKey("task"), 0);

  EXPECT_EQ(dynetmlOf(network), lines({kDeclaration,
                                       "<DynamicNetwork>",
                                       "<MetaMatrix id=\"n\" timePeriod=\"2005\">",
                                       "<properties>",
                                       "<property name=\"nothing\" type=\"string\" value=\"\"/>",
                                       "<property category=\"c\" name=\"size\" type=\"double\" value=\"2.5\"/>",
                                       "</properties>",
                                       "<measures>",
                                       "<measure name=\"density\" type=\"double\" value=\"0.25\">",
                                       "<input sourceType=\"agent\" source=\"people\" targetType=\"agent\" id=\"g\"/>",
                                       "<input sourceType=\"agent\" targetType=\"task\"/>",
                                       "</measure>",
                                       "</measures>",
                                       "<nodes>",
                                       "<nodeset type=\"agent\" name=\"people\">",
                                       "<node id=\"x&lt;&amp;&quot;&#xE9;\" title=\"t&apos;itle\">",
                                       "<properties>",
                                       "<property name=\"p\" type=\"string\" value=\"v\"/>",
                                       "</properties>",
                                       "<measures>",
                                       "<measure name=\"degree\" type=\"double\" value=\"1.23457e+006\"/>",
                                       "</measures>",
                                       "</node>",
                                       "</nodeset>",
                                       "<nodeset type=\"task\"/>",
                                       "</nodes>",
                                       "<networks/>",
                                       "</MetaMatrix>",
                                       "</DynamicNetwork>"}));
}

TEST(DynetmlWriter, GraphsAndTheirEdges) {
  CNetwork network;
  CGraph& directed = network.addGraph(CGraphDescriptor("agent", "agent", "d"), 3, 3);
  // Set before the entry of row 0 but expected after it: edges are written in row order, whatever
  // the order of insertion. This test adds no node sets, so nodes appear by one-based position,
  // and entry (1, 0) reads source 2, target 1.
  directed.setEdge(1, 0, Edge(1234567.0f));
  directed.setEdge(0, 2, Edge(0.1f));
  // The two types differ in case alone, yet the graph counts as one-mode: it gets an isDirected
  // attribute and its mirror images are dropped.
  CGraph& undirected = network.addGraph(CGraphDescriptor("agent", "AGENT", "u"), 3, 3);
  undirected.setUndirected(true);
  // Three entries give two edges: (1, 0) repeats (0, 1) with the same value and is left out, while
  // the diagonal entry (2, 2) is its own mirror and must be written once.
  for (const auto& [row, column] : {std::pair{0, 1}, {1, 0}, {2, 2}}) undirected.setEdge(row, column, Edge(2));
  CGraph& twoMode = network.addGraph(CGraphDescriptor("agent", "task", "t"), 3, 2);
  twoMode.setUndirected(true);  // never mirrored, so every entry is its own
  twoMode.setEdge(2, 1, Edge(-3));
  twoMode.setEdge(0, 1, Edge(1e-5f));
  addProperty(twoMode.properties, "w", CData("1"));
  network.addGraph(CGraphDescriptor("task", "task", "empty"), 2, 2);

  EXPECT_EQ(graphLines(network),
            lines({"<graph sourceType=\"agent\" targetType=\"agent\" id=\"d\" isDirected=\"true\">",
                   "<edge source=\"1\" target=\"3\" type=\"double\" value=\"0.1\"/>",
                   "<edge source=\"2\" target=\"1\" type=\"double\" value=\"1.23457e+006\"/>", "</graph>",
                   "<graph sourceType=\"agent\" targetType=\"AGENT\" id=\"u\" isDirected=\"false\">",
                   "<edge source=\"1\" target=\"2\" type=\"double\" value=\"2\"/>",
                   "<edge source=\"3\" target=\"3\" type=\"double\" value=\"2\"/>", "</graph>",
                   "<graph sourceType=\"agent\" targetType=\"task\" id=\"t\">", "<properties>",
                   "<property name=\"w\" type=\"string\" value=\"1\"/>", "</properties>",
                   "<edge source=\"1\" target=\"2\" type=\"double\" value=\"1e-005\"/>",
                   "<edge source=\"3\" target=\"2\" type=\"double\" value=\"-3\"/>", "</graph>",
                   "<graph sourceType=\"task\" targetType=\"task\" id=\"empty\" isDirected=\"true\"/>"}));
}

// Add Graph sets a row b,a of an undirected graph below the diagonal alone:
// its edge must reach the file, and the count must say what the file holds.
TEST(DynetmlWriter, AnUndirectedGraphLosesNoEntryBelowTheDiagonal) {
  CNetwork network;
  CNodeSet& agents = network.addNodeSet(CNodeSetKey("agent"), 0);
  for (const char* id : {"a", "b", "c", "d"}) agents.appendNode(CNode(id));
  CGraph& graph = network.addGraph(CGraphDescriptor("agent", "agent", "u"), 4, 4);
  graph.setUndirected(true);
  // Dropping everything below the diagonal would lose this entry, because no (0, 1) exists to
  // restore it from.
  graph.setEdge(1, 0, Edge(1));  // no mirror
  graph.setEdge(0, 2, Edge(1));  // a mirror of another value
  graph.setEdge(2, 0, Edge(3));
  graph.setEdge(3, 2, Edge(5));  // a mirror of the same value: written once
  graph.setEdge(2, 3, Edge(5));
  EXPECT_EQ(graphLines(network),
            lines({"<graph sourceType=\"agent\" targetType=\"agent\" id=\"u\" isDirected=\"false\">",
                   "<edge source=\"a\" target=\"c\" type=\"double\" value=\"1\"/>",
                   "<edge source=\"b\" target=\"a\" type=\"double\" value=\"1\"/>",
                   "<edge source=\"c\" target=\"a\" type=\"double\" value=\"3\"/>",
                   "<edge source=\"c\" target=\"d\" type=\"double\" value=\"5\"/>", "</graph>"}));
  // Five entries are stored, and only (3, 2) is left out because (2, 3) holds the same 5. The pair
  // with values 1 and 3 counts as two. Once the graph is directed, nothing is a mirror and all
  // five count.
  EXPECT_EQ(distinctEdgeCount(graph), 4);
  graph.setUndirected(false);
  EXPECT_EQ(distinctEdgeCount(graph), 5);
}

// Both XML writers, and the count an account gives, leave out the same
// entries of an undirected graph: 0 beside -0 is two edges, equal bits one.
TEST(DynetmlWriter, BothXmlWritersLeaveOutTheSameMirrorImages) {
  CNetwork network;
  CGraph& graph = network.addGraph(CGraphDescriptor("agent", "agent", "u"), 3, 3);
  graph.setUndirected(true);
  graph.setEdge(0, 1, Edge(0.0F));
  // 0.0F == -0.0F is true in C++, so a comparison by value would merge this pair and lose the
  // sign. The comparison has to be on bits.
  graph.setEdge(1, 0, Edge(-0.0F));
  graph.setEdge(0, 2, Edge(2.0F));
  graph.setEdge(2, 0, Edge(2.0F));
  graph.setEdge(2, 1, Edge(3.0F));
  const auto edgeLines = [](const std::string& text) {
    std::string found;
    for (std::size_t at = text.find("<edge source=\""); at != std::string::npos;
         at = text.find("<edge source=\"", at + 1)) {
      // The 14 is the length of the text searched for and the 8 that of target=", so each piece
      // runs from the source id up to the quote that closes the target id, such as 1" target="2.
      // Type and value are cut off, as the two formats need not write them alike.
      found += text.substr(at + 14, text.find('"', text.find("target=\"", at) + 8) - at - 14) + "|";
    }
    return found;
  };
  std::ostringstream graphml;
  writeGraphml(network, graphml);
  // The pair of zeros gives 1 to 2 and 2 to 1, the equal pair gives 1 to 3 alone, and the unpaired
  // entry gives 3 to 2: four edges from five entries.
  EXPECT_EQ(edgeLines(dynetmlOf(network)), "1\" target=\"2|1\" target=\"3|2\" target=\"1|3\" target=\"2|");
  EXPECT_EQ(edgeLines(graphml.str()), edgeLines(dynetmlOf(network)));
  EXPECT_EQ(distinctEdgeCount(graph), 4);
}

TEST(DynetmlWriter, WriteAndCloseNeedOpen) {
  CDynetmlWriter writer;
  EXPECT_NSP(writer.write(CNetwork()), "No output stream has been set. First call open().");
  EXPECT_NSP(writer.close(), "No output stream has been set. First call open().");
}

TEST(DynetmlWriter, AFolderThatDoesNotExistCreatesNothing) {
  TempDir dir;
  EXPECT_NSP(CDynetmlWriter().writeFile(exampleNetwork(), dir.file("missing/out.xml")),
             "Invalid stream: it has a bad state.");
  // The missing folder must not be created on the way, and no temporary may be left in its parent.
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(DynetmlWriter, AFailedSaveLeavesTheEarlierFile) {
  TempDir dir;
  const std::string path = dir.file("network.xml");
  CDynetmlWriter().writeFile(exampleNetwork(), path);
  const std::string earlier = readFile(path);

  CNetwork broken = exampleNetwork();
  // Gives the graph three rows against two agents, so the save fails on the network itself and not
  // on the disk.
  broken.graphs.front().addRows(1);  // larger than its node set
  EXPECT_NSP(CDynetmlWriter().writeFile(broken, path),
             "The graph agent x agent : agent x agent does not match the sizes of its node sets.");
  EXPECT_EQ(readFile(path), earlier);
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"network.xml"});
}

TEST(DynetmlWriter, AFullDiskIsReportedAndTheEarlierFileStays) {
  CSmallDisk disk(64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "needs root and a tmpfs mount";
  const std::string path = disk.dir().file("network.xml");
  CDynetmlWriter().writeFile(exampleNetwork(), path);
  const std::string earlier = readFile(path);

  // Nodes that fit, and edges enough that several threads write their
  // pieces at their places, where the disk fills.
  CNetwork large;
  CGraph& graph = large.addGraph(CGraphDescriptor("agent", "agent", ""), 1000, 1000);
  // Each row gets 20 different columns: for row r and round k the column is (7r + k) % 1000, so no
  // entry overwrites another. At 55 bytes or more a line, 20000 edges need over a million bytes,
  // far beyond the 65536 of the disk.
  for (std::int32_t i = 0; i < 20000; ++i) graph.setEdge(i % 1000, (i * 7 + i / 1000) % 1000, Edge(1));
  // One thread and four must fail alike. Both rounds save over the same path, so the second also
  // shows that the first gave its space back and left the earlier file in place.
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    CWorkerPool pool(threads);
    EXPECT_NSP(CDynetmlWriter(pool).writeFile(large, path), "Could not write the file: " + path);
    EXPECT_EQ(readFile(path), earlier);
    EXPECT_EQ(filesIn(disk.dir().path()), std::vector<std::string>{"network.xml"});
  }
}
